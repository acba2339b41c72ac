#!/usr/bin/env python3
"""A launcher save (`velmir -C host1`) against `true`, as whole processes.

Run from the repository after a build, for example:

    python3 bench/save_bench.py --exe build/velmir --runs 41
    python3 bench/save_bench.py --exe build/velmir --compare other/velmir --runs 41

The files of examples/ (VELMIR.CFG, ZOR.CFG, mac/host1.mac) are copied to a
temporary folder on the file system of the current folder (not a tmpfs,
where a sync costs nothing), and each run reads the launcher and writes its
pair there: the temporaries, their syncs, the lock, the two renames and the
folder's sync. The commands run once to warm up, then `runs` times each,
alternating; the script prints the median wall times and the median of the
pairwise ratios velmir / true (run i of one against run i of the other, so
that a slow moment of a shared machine weighs on both). With --compare it
also times a second executable in the same rounds and prints the median of
the pairwise ratios compare / exe: an A/B of two builds under the same load.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', 'examples')


def timed(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--exe', default=os.environ.get('VELMIR_EXE', ''))
    parser.add_argument('--compare', default='')
    parser.add_argument('--runs', type=int, default=21)
    args = parser.parse_args()
    if not args.exe:
        parser.error('--exe (or VELMIR_EXE) names the built executable')
    commands = {'velmir': [os.path.abspath(args.exe), '-C', 'host1'], 'true': ['true']}
    if args.compare:
        commands['compare'] = [os.path.abspath(args.compare), '-C', 'host1']
    folder = tempfile.mkdtemp(prefix='velmir-save-bench-', dir=os.getcwd())
    try:
        shutil.copytree(EXAMPLES, folder, dirs_exist_ok=True)
        times = {name: [] for name in commands}
        for name, command in commands.items():
            timed(command, folder)
        for _ in range(args.runs):
            for name, command in commands.items():
                times[name].append(timed(command, folder))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for name, values in times.items():
        print(f'{name:8} median wall {statistics.median(values) * 1000:.2f} ms')
    ratios = [a / b for a, b in zip(times['velmir'], times['true'])]
    print(f'velmir / true: median of pairwise ratios {statistics.median(ratios):.2f}')
    if args.compare:
        ratios = [a / b for a, b in zip(times['compare'], times['velmir'])]
        print(f'compare / velmir: median of pairwise ratios {statistics.median(ratios):.2f}')


if __name__ == '__main__':
    main()
