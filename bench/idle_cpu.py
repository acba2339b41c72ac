#!/usr/bin/env python3
"""CPU time of an idle editor: starts the program on a pseudo-terminal, waits
until page 1 is up, then measures the process's CPU time while it waits for
a key for a few seconds.

    python3 bench/idle_cpu.py <path to velmir> [seconds]

utime + stime come from /proc/<pid>/stat (clock ticks); the CPU time the
scheduler counted, in nanoseconds, from /proc/<pid>/schedstat.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'program'))
os.environ.setdefault('VELMIR_EXE', os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else 'velmir')

from editor_session import Folder, Session  # noqa: E402


def cpu(pid):
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    with open('/proc/%d/schedstat' % pid) as f:
        ns = int(f.read().split()[0])
    return ticks * 1000.0 / os.sysconf('SC_CLK_TCK'), ns / 1e6


def main():
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    folder = Folder()
    session = Session(folder, ())
    try:
        session.expect('[Q]: 終了')
        time.sleep(0.5)
        stat0, sched0 = cpu(session.proc.pid)
        time.sleep(seconds)
        stat1, sched1 = cpu(session.proc.pid)
        print('idle editor, %.1f s waiting for a key: utime+stime %.1f ms, scheduler CPU time %.3f ms'
              % (seconds, stat1 - stat0, sched1 - sched0))
    finally:
        session.close()
        folder.remove()


if __name__ == '__main__':
    main()
