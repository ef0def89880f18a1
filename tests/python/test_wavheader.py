"""The Python module over libwavheader, from outside: the module and the library are whatever the
environment gives (PYTHONPATH, LD_LIBRARY_PATH), the command-line tool is WAVHEADER_CLI or
`wavheader` on PATH, so the same file runs against the build tree and the installed packages."""

import contextlib
import io
import json
import os
import pathlib
import struct
import subprocess
import sys
import wave
from collections.abc import Iterator

import pytest

import wavheader

CLI = os.environ.get("WAVHEADER_CLI") or "wavheader"
OLD = 1_000_000_000  # an mtime long past, in seconds: no policy takes it for a recording


# --- Recordings, made here and then damaged as a recorder cut off leaves them ---------------

def healthy(frames=1000, info=False):
    """A 16-bit stereo recording as a finished writer leaves it, with a trailing INFO list if
    `info`."""
    made = io.BytesIO()
    with wave.open(made, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(bytes(range(256)) * (frames * 4 // 256) + bytes(frames * 4 % 256))
    data = made.getvalue()
    if info:
        name = b"take 1\0\0"
        items = b"INAM" + struct.pack("<I", len(name)) + name
        data += b"LIST" + struct.pack("<I", 4 + len(items)) + b"INFO" + items
        data = data[:4] + struct.pack("<I", len(data) - 8) + data[8:]
    return data


def data_size_at(data):
    return data.index(b"data") + 4


def with_field(data, offset, value):
    return data[:offset] + struct.pack("<I", value) + data[offset + 4:]


def riff_zero(data):
    return with_field(data, 4, 0)


def data_zero(data):
    return with_field(data, data_size_at(data), 0)


def both_zero(data):
    return riff_zero(data_zero(data))


def cut_mid_frame(data):
    """A writer stopped in the middle of a frame, its sizes still the placeholders."""
    return both_zero(data)[: len(data) // 2 + 1]


def truncated(data):
    """A finished header whose audio was cut short after it (a copy that stopped)."""
    return data[: len(data) * 3 // 4]


# name: (with a trailing INFO list, the damage, whether the repair gives back the healthy bytes)
CASES = {
    "riff size 0": (False, riff_zero, True),
    "data size 0": (False, data_zero, True),
    "both sizes 0": (False, both_zero, True),
    "cut mid-frame": (False, cut_mid_frame, False),
    "truncated": (False, truncated, False),
    "trailing INFO list": (True, both_zero, True),
    "healthy": (True, lambda data: data, True),
    "not RIFF": (False, lambda data: b"ID3\x04" + bytes(range(200)), False),
}


def write_aged(path, data, mtime=OLD):
    path.write_bytes(data)
    os.utime(path, (mtime, mtime))
    return path


def mtime_ns(path):
    return os.stat(path, follow_symlinks=False).st_mtime_ns


def cli_fix_json(path):
    run = subprocess.run([CLI, "fix", "--json", "--", str(path)], capture_output=True, text=True, timeout=60)
    lines = run.stdout.splitlines()
    assert len(lines) == 1, run
    return json.loads(lines[0])


# --- The module repairs what the command-line tool repairs ---------------------------------

def assert_same_as_cli(result, cli):
    if cli["status"] == "error":
        assert result.status in ("refused", "error")
        assert result.message == cli["message"] != ""
        return
    assert result.status == cli["status"]
    assert result.message == ""
    assert result.after.file_size == cli["file_size"]
    assert (result.before.riff_size, result.after.riff_size) == (cli["riff_size"]["old"], cli["riff_size"]["new"])
    assert (result.before.data_size, result.after.data_size) == (cli["data_size"]["old"], cli["data_size"]["new"])
    assert result.after.data_offset == cli["data_offset"]
    assert result.after.info_size == cli["info_size"]


@pytest.mark.parametrize("case", CASES)
def test_fix_repairs_as_the_cli_does(tmp_path, case):
    info, damage, restores = CASES[case]
    original = healthy(info=info)
    damaged = damage(original)
    ours = write_aged(tmp_path / "module.wav", damaged)
    theirs = write_aged(tmp_path / "cli.wav", damaged)

    result = wavheader.fix(ours)
    assert_same_as_cli(result, cli_fix_json(theirs))
    assert ours.read_bytes() == theirs.read_bytes()
    assert result.path == str(ours)
    assert result.skip is None
    assert result.changed == (ours.read_bytes() != damaged)
    if restores:
        assert ours.read_bytes() == original
    if result.status == "repaired":
        assert result.after.riff_size == len(damaged) - 8
        assert wavheader.check(ours).status == "ok"


def test_version_is_the_librarys():
    run = subprocess.run([CLI, "--version"], capture_output=True, text=True, timeout=60)
    assert wavheader.__version__ and wavheader.__version__ in run.stdout


# --- Reading never writes --------------------------------------------------------------

LOOKS = {
    "check": wavheader.check,
    "fix dry run": lambda path: wavheader.fix(path, dry_run=True),
    "folder dry run": lambda path: next(wavheader.repair_folder(path.parent, min_age=0, dry_run=True)),
}


@pytest.mark.parametrize("look", LOOKS)
def test_looking_writes_nothing(tmp_path, look):
    path = write_aged(tmp_path / "take.wav", both_zero(healthy()))
    before = path.read_bytes()

    result = LOOKS[look](path)
    assert result.status == "needs repair"
    assert path.read_bytes() == before and mtime_ns(path) == OLD * 10**9
    # What a look says is what the repair then writes.
    assert wavheader.fix(path).after == result.after
    assert path.read_bytes() == healthy()


# --- A folder's repair at a recorder's launch -----------------------------------------------

@contextlib.contextmanager
def child_holding(path, code):
    """A process that runs `code` on the open file `f` and waits until told to go."""
    script = f"import fcntl, sys\nf = open({str(path)!r}, {'rb' if 'flock' in code else 'r+b'!r})\n{code}\n"
    script += "print('ready', flush=True)\nsys.stdin.read()\n"
    child = subprocess.Popen([sys.executable, "-c", script], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n"
        yield
    finally:
        child.stdin.close()
        child.wait(timeout=60)


@contextlib.contextmanager
def just_written(path):
    os.utime(path)  # now
    yield
    os.utime(path, (OLD, OLD))


HOLDS = {
    "too recent": lambda path: just_written(path),
    "open for writing": lambda path: child_holding(path, "pass"),
    "locked": lambda path: child_holding(path, "fcntl.flock(f, fcntl.LOCK_EX)"),
}


@pytest.mark.parametrize("skip", HOLDS)
def test_folder_leaves_a_busy_file_alone_until_it_is_free(tmp_path, skip):
    folder = tmp_path / "takes"
    folder.mkdir()
    path = write_aged(folder / "take.wav", both_zero(healthy()))
    before = path.read_bytes()

    with HOLDS[skip](path):
        (result,) = wavheader.repair_folder(folder, min_age=3600)
        assert (result.status, result.skip, result.path) == ("skipped", skip, str(path))
        assert result.message != ""
        assert path.read_bytes() == before

    (result,) = wavheader.repair_folder(folder, min_age=3600)
    assert (result.status, result.skip) == ("repaired", None)
    assert path.read_bytes() == healthy()


REPAIRS = {
    "fix": lambda path, keep: wavheader.fix(path, keep_mtime=keep),
    "folder": lambda path, keep: next(wavheader.repair_folder(path.parent, min_age=0, keep_mtime=keep)),
}


@pytest.mark.parametrize("keep", [True, False])
@pytest.mark.parametrize("repair", REPAIRS)
def test_keep_mtime(tmp_path, repair, keep):
    path = write_aged(tmp_path / "take.wav", both_zero(healthy()))
    assert REPAIRS[repair](path, keep).status == "repaired"
    assert (mtime_ns(path) == OLD * 10**9) == keep


def test_folder_follows_no_link_and_takes_a_file_once(tmp_path):
    folder, outside = tmp_path / "takes", tmp_path / "outside.wav"
    folder.mkdir()
    damaged = both_zero(healthy())
    write_aged(outside, damaged)
    (folder / "link.wav").symlink_to(outside)
    (folder / "sub").symlink_to(tmp_path, target_is_directory=True)
    write_aged(folder / "a.wav", damaged)
    os.link(folder / "a.wav", folder / "b.wav")

    results = [(r.path, r.status) for r in wavheader.repair_folder(folder, min_age=0)]
    assert results == [(str(folder / "a.wav"), "repaired")]
    assert outside.read_bytes() == damaged
    assert (folder / "b.wav").read_bytes() == healthy()


@pytest.fixture
def closed_walks(monkeypatch):
    """The walks the module hands back to the library, counted on their way."""
    library = wavheader._library()
    close, closed = library.wh_folder_close, []
    monkeypatch.setattr(library, "wh_folder_close", lambda walk: (closed.append(walk), close(walk)))
    return closed


@pytest.mark.parametrize("end", ["close", "drop", "raise"])
def test_folder_yields_as_it_goes_and_ends_the_walk(tmp_path, monkeypatch, closed_walks, end):
    folder = tmp_path / "takes"
    (folder / "sub").mkdir(parents=True)
    damaged = both_zero(healthy())
    for name in ("a.wav", "sub/b.wav"):
        write_aged(folder / name, damaged)

    walk = wavheader.repair_folder(folder, min_age=0)
    assert next(walk).path == str(folder / "a.wav")
    assert (folder / "sub/b.wav").read_bytes() == damaged and closed_walks == []
    if end == "close":
        walk.close()
    elif end == "drop":
        del walk
    else:
        monkeypatch.setattr(wavheader._library(), "wh_folder_next", lambda *args: -2)  # WH_E_NO_MEMORY
        with pytest.raises(wavheader.Error) as raised:
            next(walk)
        assert raised.value.code == -2
    assert len(closed_walks) == 1
    assert (folder / "sub/b.wav").read_bytes() == damaged


# --- Paths, refusals and misuse -------------------------------------------------------------

@pytest.mark.parametrize("kind", [str, os.fsencode, pathlib.Path])
def test_paths_of_every_kind(tmp_path, kind):
    folder = tmp_path / os.fsdecode(b"takes \xff")  # bytes that are no UTF-8
    folder.mkdir()
    path = write_aged(folder / os.fsdecode(b"\xe9t\xe9.wav"), both_zero(healthy()))

    assert wavheader.check(kind(str(path))).path == str(path)
    (result,) = wavheader.repair_folder(kind(str(folder)), min_age=0)
    assert (result.path, result.status) == (str(path), "repaired")
    assert os.fsencode(result.path) == os.fsencode(path)


FILE_FAILURES = {
    "missing file": (lambda tmp_path: tmp_path / "missing.wav", "error"),
    "folder": (lambda tmp_path: tmp_path, "error"),
    "not RIFF": (lambda tmp_path: write_aged(tmp_path / "text.wav", b"hello" * 40), "refused"),
}


@pytest.mark.parametrize("call", [wavheader.check, wavheader.fix])
@pytest.mark.parametrize("failure", FILE_FAILURES)
def test_a_files_failure_is_a_result(tmp_path, failure, call):
    make, status = FILE_FAILURES[failure]
    result = call(make(tmp_path))
    assert (result.status, result.skip) == (status, None)
    assert result.message != ""


MISUSES = {
    "folder is a file": (lambda s: wavheader.repair_folder(write_aged(s / "a.wav", healthy())), wavheader.Error, -3),
    "folder is missing": (lambda s: wavheader.repair_folder(s / "missing"), wavheader.Error, -3),
    "negative min_age": (lambda s: wavheader.repair_folder(s, min_age=-1), wavheader.Error, -1),
    "NaN min_age": (lambda s: wavheader.repair_folder(s, min_age=float("nan")), wavheader.Error, -1),
    "NUL in check": (lambda s: wavheader.check("a\0.wav"), wavheader.Error, -1),
    "NUL in fix": (lambda s: wavheader.fix(b"a\0.wav"), wavheader.Error, -1),
    "NUL in folder": (lambda s: wavheader.repair_folder(str(s) + "\0"), wavheader.Error, -1),
    "path an int": (lambda s: wavheader.check(3), TypeError, None),
    "path None": (lambda s: wavheader.fix(None), TypeError, None),
    "folder a list": (lambda s: wavheader.repair_folder([str(s)]), TypeError, None),
    "dry_run a str": (lambda s: wavheader.fix(s / "a.wav", dry_run="yes"), TypeError, None),
    "keep_mtime an int": (lambda s: wavheader.fix(s / "a.wav", keep_mtime=1), TypeError, None),
    "min_age a str": (lambda s: wavheader.repair_folder(s, min_age="30"), TypeError, None),
    "min_age a bool": (lambda s: wavheader.repair_folder(s, min_age=True), TypeError, None),
}


@pytest.mark.parametrize("misuse", MISUSES)
def test_a_call_that_cannot_run_raises(tmp_path, misuse):
    call, kind, code = MISUSES[misuse]
    with pytest.raises(kind) as raised:
        outcome = call(tmp_path)
        if isinstance(outcome, Iterator):
            next(outcome)  # a walk starts at its first step
    if code is not None:
        assert raised.value.code == code and str(raised.value)
