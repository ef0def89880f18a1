"""One check of every recording in a folder through the Python module (wavheader.check), and
the same through the C loop of bench/check_loop.c, loaded into this process:

    python3 bench/library_check.py DIR PASSES CHECK_LOOP_LIBRARY

Lists DIR's .wav files in byte order, checks each once unmeasured both ways, then PASSES passes
each way, in turn, as bench/library_check.cpp does, and prints one line:
    PYTHON_US C_US RATIO OK NEEDS_REPAIR OTHER
the median pass each way in microseconds, the median of the passes' ratios (Python / C), and the
statuses found. Exits 1 when the two ways disagree. The module and libwavheader are found
through PYTHONPATH and LD_LIBRARY_PATH (bench/library.sh sets them).
"""

import ctypes
import os
import statistics
import sys
import time

import wavheader

_INDEX = {"ok": 0, "needs repair": 1}


def through_module(paths):
    tally = [0, 0, 0]
    for path in paths:
        tally[_INDEX.get(wavheader.check(path).status, 2)] += 1
    return tally


def c_loop(library_path, paths):
    """The C loop as a function of no argument; the path array is made once, untimed."""
    loop = ctypes.CDLL(library_path).check_loop
    loop.restype = None
    loop.argtypes = [ctypes.POINTER(ctypes.c_char_p), ctypes.c_size_t, ctypes.POINTER(ctypes.c_long)]
    names = (ctypes.c_char_p * len(paths))(*(os.fsencode(path) for path in paths))

    def through_c(_paths):
        tally = (ctypes.c_long * 3)()
        loop(names, len(paths), tally)
        return list(tally)

    return through_c


def timed(check, paths):
    start = time.perf_counter_ns()
    tally = check(paths)
    return (time.perf_counter_ns() - start) // 1000, tally


def main():
    folder, passes, library_path = sys.argv[1], max(1, int(sys.argv[2])), sys.argv[3]
    paths = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".wav"))
    through_c = c_loop(library_path, paths)
    through_module(paths)
    through_c(paths)
    times = {through_module: [], through_c: []}
    tallies = {}
    ratios = []
    for number in range(passes):
        order = (through_module, through_c) if number % 2 == 0 else (through_c, through_module)
        for way in order:
            us, tallies[way] = timed(way, paths)
            times[way].append(us)
        ratios.append(times[through_module][-1] / times[through_c][-1])
    if tallies[through_module] != tallies[through_c]:
        sys.exit(f"library_check.py: the module found {tallies[through_module]}, the C loop {tallies[through_c]}")
    median = statistics.median_low
    print(median(times[through_module]), median(times[through_c]), f"{median(ratios):.4f}", *tallies[through_module])

if __name__ == "__main__":
    main()
