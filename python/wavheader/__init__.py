"""Check and repair the size fields of wave recordings (RIFF/WAVE, RF64, BW64) whose writer was
cut off before it patched them: the RIFF size becomes the file's size less 8, and the data
chunk's size the length of the audio behind it. The audio itself is never read or written.

A thin layer over libwavheader (libwavheader.so.1, wavheader.dll on Windows): every rule is the
library's. What became of a file, refusals and errors included, comes back as a Result; only a
call that could not run at all raises Error.
"""

import ctypes
import functools
import os
from dataclasses import dataclass
from typing import Iterator, NoReturn, Optional, Union

from . import _native

__all__ = ["Error", "Sizes", "Result", "check", "fix", "repair_folder", "__version__"]

_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]

# Read from the library on first use (see __getattr__), so that the import itself never fails.
__version__: str


class Error(Exception):
    """A call that could not run: an argument the library cannot take (a path holding a NUL
    byte, which C would cut short, or a negative or NaN min_age), a path that names no folder
    (repair_folder), memory ran out, or the library could not be loaded (WH_E_INTERNAL).

    `code` is the library's WH_E_* code, a negative number: -1 invalid, -2 no memory, -3 not a
    folder, -5 internal.
    """

    code: int

    def __init__(self, code: int, message: str) -> None:
        super().__init__(message)
        self.code = code

    def __reduce__(self) -> tuple:
        # An error can cross to another process (multiprocessing) with its code.
        return (type(self), (self.code, str(self)))


@dataclass(frozen=True)
class Sizes:
    """A wave file's sizes, in bytes; those of its ds64 chunk for RF64 and BW64. A size the file
    does not state, or that a refusal left unmeasured, is 0."""

    file_size: int
    riff_size: int
    data_offset: int  # where the audio starts: behind the data chunk's header
    data_size: int
    info_size: int  # a trailing INFO list's size, 0 without one


@dataclass(frozen=True)
class Result:
    """What became of one file.

    status: "ok" (nothing to change), "needs repair" (check or dry run), "repaired", "refused"
    (not a wave file, no data chunk...), "error" (could not be read or written) or "skipped"
    (left alone under the policy; `skip` says why: "too recent", "open for writing" or
    "locked", and is None for every other status). message: why, for refused, error and
    skipped; empty otherwise. before: the sizes as the file stated them; after: as the repair
    wrote them, or would write them.
    """

    path: str
    status: str
    skip: Optional[str]
    message: str
    before: Sizes
    after: Sizes

    @property
    def changed(self) -> bool:
        """Whether a size field differs between before and after."""
        return self.before != self.after


@functools.cache
def _library() -> ctypes.CDLL:
    try:
        return _native.load()
    except OSError as failure:
        raise Error(_native.E_INTERNAL, f"cannot load {_native.LIBRARY_NAME}: {failure}") from None


def __getattr__(name: str) -> str:
    if name == "__version__":
        return _library().wh_version().decode()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def _raise(code: int, path: bytes) -> NoReturn:
    words = _library().wh_strerror(code).decode()
    raise Error(code, f"{os.fsdecode(path)}: {words}")


def _encoded(path: _Path) -> bytes:
    """The path as the library takes it; a NUL byte would cut it short, so it is refused."""
    encoded = os.fsencode(path)  # TypeError for anything but str, bytes or os.PathLike
    if b"\0" in encoded:
        raise Error(_native.E_INVALID, f"{encoded!r}: a path cannot hold a NUL byte")
    return encoded


def _require(name: str, value: object, kinds: tuple) -> None:
    # bool is an int too, but a number of seconds given as True is a mistake.
    if not isinstance(value, kinds) or (bool not in kinds and isinstance(value, bool)):
        expected = " or ".join(kind.__name__ for kind in kinds)
        raise TypeError(f"{name} must be {expected}, not {type(value).__name__}")


def _sizes(sizes: _native.SizesStruct) -> Sizes:
    return Sizes(sizes.file_size, sizes.riff_size, sizes.data_offset, sizes.data_size, sizes.info_size)


def _result(path: bytes, result: _native.ResultStruct) -> Result:
    if not 0 <= result.status < len(_native.STATUS_NAMES) or not 0 <= result.skip < len(_native.SKIP_NAMES):
        raise Error(_native.E_INTERNAL, f"{os.fsdecode(path)}: unknown status {result.status}, skip {result.skip}")
    return Result(
        path=os.fsdecode(path),
        status=_native.STATUS_NAMES[result.status],
        skip=_native.SKIP_NAMES[result.skip],
        message=result.message.decode("utf-8", "replace"),
        before=_sizes(result.before),
        after=_sizes(result.after),
    )


def check(path: _Path) -> Result:
    """What fix would change in the file `path` names. Never writes, locks or skips, so it is
    safe on a file that is still being recorded."""
    encoded = _encoded(path)
    result = _native.new_result()
    code = _library().wh_check(encoded, ctypes.byref(result))
    if code != _native.OK:
        _raise(code, encoded)
    return _result(encoded, result)


def fix(path: _Path, dry_run: bool = False, keep_mtime: bool = False) -> Result:
    """Repairs the size fields of the file `path` names, in place, and syncs it to disk before
    returning, so that a reported repair survives a power cut.

    The file's advisory lock is held while it is repaired, so that two repairers never write one
    file at once: a file whose lock another holds is "skipped", "locked". dry_run opens the file
    read-only and writes nothing ("needs repair" says what would change). keep_mtime sets the
    modification time back after the writes, for tools that sort recordings by it. A file with
    nothing to change is not written at all.
    """
    encoded = _encoded(path)
    _require("dry_run", dry_run, (bool,))
    _require("keep_mtime", keep_mtime, (bool,))
    flags = (_native.DRY_RUN if dry_run else 0) | (_native.KEEP_MTIME if keep_mtime else 0)
    result = _native.new_result()
    code = _library().wh_fix(encoded, flags, ctypes.byref(result))
    if code != _native.OK:
        _raise(code, encoded)
    return _result(encoded, result)


def repair_folder(
    path: _Path, min_age: float = 30.0, keep_mtime: bool = False, dry_run: bool = False
) -> Iterator[Result]:
    """Repairs a folder's recordings as a recorder may at each launch, yielding each file's
    Result as soon as that file is done.

    The files named .wav, .wave, .rf64 or .bw64 (any letter case) are taken in byte order of
    their paths, through the subfolders. No link is followed, so no file outside the folder is
    ever written, and a file with several names is taken once. A file changed less than min_age
    seconds ago is skipped ("too recent"), as is one another program holds open for writing:
    either may still be recording. One whose lock another repairer holds is skipped ("locked").
    Every repair is on disk before it is yielded. A subfolder that cannot be read is a Result of
    its own, with status "error".

    The arguments are checked at once (TypeError, or Error for a NUL byte); the walk starts at
    the first next(), which raises Error when `path` names no folder or min_age is negative.
    Closing the generator, or dropping it, ends the walk.
    """
    encoded = _encoded(path)
    _require("min_age", min_age, (int, float))
    _require("keep_mtime", keep_mtime, (bool,))
    _require("dry_run", dry_run, (bool,))
    policy = _native.PolicyStruct()
    _library().wh_policy_init(ctypes.byref(policy))
    policy.flags = (_native.DRY_RUN if dry_run else 0) | (_native.KEEP_MTIME if keep_mtime else 0)
    policy.min_age_seconds = float(min_age)
    return _walk(encoded, policy)


def _walk(folder: bytes, policy: _native.PolicyStruct) -> Iterator[Result]:
    library = _library()
    walk = ctypes.c_void_p()
    code = library.wh_folder_open(folder, ctypes.byref(policy), ctypes.byref(walk))
    if code != _native.OK:
        _raise(code, folder)
    try:
        result = _native.new_result()
        path = ctypes.c_char_p()
        while True:
            code = library.wh_folder_next(walk, ctypes.byref(result), ctypes.byref(path))
            if code == 0:
                return
            if code < 0:
                _raise(code, folder)
            # The path lives until the next call on the walk: copied before the yield.
            yield _result(path.value or b"", result)
    finally:
        library.wh_folder_close(walk)
