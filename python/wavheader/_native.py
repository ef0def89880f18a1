"""The C interface of libwavheader (wavheader.h, version 1) as ctypes sees it.

Only the declarations live here: the structs as the header lays them out, the codes, and the
prototypes. Every rule stays in the library.
"""

import ctypes
import sys

# Return codes (WH_OK, WH_E_*).
OK = 0
E_INVALID = -1
E_NO_MEMORY = -2
E_NOT_FOLDER = -3
E_STOPPED = -4
E_INTERNAL = -5

# Flags of wh_fix and of a wh_policy.
DRY_RUN = 0x1
KEEP_MTIME = 0x2

MESSAGE_SIZE = 512

# wh_status and wh_skip, indexed by their values.
STATUS_NAMES = ("ok", "needs repair", "repaired", "refused", "error", "skipped")
SKIP_NAMES = (None, "too recent", "open for writing", "locked")

LIBRARY_NAME = "wavheader.dll" if sys.platform == "win32" else "libwavheader.so.1"


class SizesStruct(ctypes.Structure):
    """wh_sizes."""

    _fields_ = [
        ("file_size", ctypes.c_uint64),
        ("riff_size", ctypes.c_uint64),
        ("data_offset", ctypes.c_uint64),
        ("data_size", ctypes.c_uint64),
        ("info_size", ctypes.c_uint64),
    ]


class ResultStruct(ctypes.Structure):
    """wh_result; struct_size must be set before each call."""

    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("status", ctypes.c_int32),
        ("skip", ctypes.c_int32),
        ("reserved", ctypes.c_uint32),
        ("before", SizesStruct),
        ("after", SizesStruct),
        ("message", ctypes.c_char * MESSAGE_SIZE),
    ]


class PolicyStruct(ctypes.Structure):
    """wh_policy; wh_policy_init sets its struct_size and defaults."""

    _fields_ = [
        ("struct_size", ctypes.c_uint32),
        ("flags", ctypes.c_uint32),
        ("min_age_seconds", ctypes.c_double),
    ]


def new_result() -> ResultStruct:
    """A zeroed wh_result with its struct_size set, as WH_RESULT_INIT makes one."""
    result = ResultStruct()
    result.struct_size = ctypes.sizeof(ResultStruct)
    return result


def _declare(library: ctypes.CDLL) -> None:
    result_p = ctypes.POINTER(ResultStruct)
    policy_p = ctypes.POINTER(PolicyStruct)
    prototypes = {
        "wh_version": (ctypes.c_char_p, []),
        "wh_strerror": (ctypes.c_char_p, [ctypes.c_int]),
        "wh_check": (ctypes.c_int, [ctypes.c_char_p, result_p]),
        "wh_fix": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_uint, result_p]),
        "wh_policy_init": (None, [policy_p]),
        # The walk is opaque: a void pointer is all Python holds of it.
        "wh_folder_open": (ctypes.c_int, [ctypes.c_char_p, policy_p, ctypes.POINTER(ctypes.c_void_p)]),
        "wh_folder_next": (ctypes.c_int, [ctypes.c_void_p, result_p, ctypes.POINTER(ctypes.c_char_p)]),
        "wh_folder_close": (None, [ctypes.c_void_p]),
    }
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes


def load() -> ctypes.CDLL:
    """The library with its prototypes declared; OSError when it cannot be loaded."""
    library = ctypes.CDLL(LIBRARY_NAME)
    try:
        _declare(library)
    except AttributeError as missing:  # a library that lacks a call of version 1
        raise OSError(f"{LIBRARY_NAME}: {missing}") from None
    return library
