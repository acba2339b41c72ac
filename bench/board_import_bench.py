#!/usr/bin/env python3
"""Capture-log import against `wc -l`, on a generated capture log.

Run from the repository after a build, for example:

    python3 bench/board_import_bench.py --exe build/velmir
    python3 bench/board_import_bench.py --exe build/velmir --size-mb 100 --runs 9 --line-loop --heap
    python3 bench/board_import_bench.py --exe build/velmir --compare other/velmir --runs 15

It generates capture logs (seeded: the same seed gives the same bytes) in the
shapes below and times each in turn:

- plain: mostly chat and menu lines, a tenth of them with colour sequences,
  some lines far over 255 bytes, and every few thousand lines a board listing;
- coloured: the same listings and the same size, but every line outside them
  starts with a colour sequence ("\e[1;3Nm"), as much host output does; every
  40th line starts with a screen erase and every 20th ends with an
  erase-to-end-of-line;
- screen: the coloured log, with the other ways host output opens a line in
  front of the colours of some: a new page ("\e[2J\e[H" or "\e[H\e[2J") every
  40th line, a cursor position ("\e[R;1H") every 10th, an erase-to-end-of-line
  ("\e[K") every 20th, and some of those with no colour after them;
- chat: plain Shift-JIS chat, no escapes, CR LF, a listing every ~3000 lines;
- varied: every line coloured in varied forms ("\e[0;1;33m", "\e[m",
  "\e[1m\e[36m", colours mid-line), a new page every 30-50 lines in both
  orders ("\e[2J\e[H", "\e[H\e[2J"), cursor positions "\e[R;CH", and the
  line erases "\e[K", "\e[0K", "\e[2K";
- adversarial: escapes mid-word, lone ESC bytes, CSIs with digit runs past
  byte 255, 64 KB lines, repeated erases, CSIs without their "m", and lines
  that open with the first bytes of the markers;
- listings: board listings (90 board lines each) back to back;
- unclosed: one listing never closed, every later line a listing line;
- lf, cr: the chat log with lone LF and with lone CR line ends;
- oneline: one line of the whole size.

Each log lies in a temporary folder that also holds the files of examples/
(VELMIR.CFG, ZOR.CFG, mac/host1.mac), so that `velmir -C -Lcap.log host1`
reads the launcher, imports the log and writes the launcher's two files. The
commands are run three times to warm the page cache, then `runs` times each,
alternating, and the script prints the median wall times, the median of the
pairwise ratios velmir / wc -l (run i of one against run i of the other, so
that a slow moment of a shared machine weighs on both), and the peak
resident memory of a velmir run and of `velmir -?` (GNU time).

With --compare it also times a second executable in the same rounds and
prints the median of the pairwise ratios compare / exe: an A/B of two builds
under the same conditions. With --line-loop it also times a minimal memchr
line loop built with cc, the floor of any line-by-line reader. With --heap
it also runs velmir under valgrind on a 1 MB and on the full-size log and
prints both heap summaries (the allocation counts should be equal). Without
--exe the executable comes from VELMIR_EXE.
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import tempfile
import time

NEWS = "NEWS :日付指定 ([RET]:news)".encode("cp932")
SEARCH_ENDED = "BOARD NEWS :検索が終了しました。".encode("cp932")
PLAIN_HEADER = b"No.  Name     Board title"
PLAIN_RULE = b"---- -------- --------------------------------"
DOT = " ･".encode("cp932")


def chat_pool(rng, escape_share, long_share):
    """Lines outside any listing: an 80-column session's menus and messages."""
    words = [w.encode("cp932") for w in
             ["こんにちは", "掲示板", "ファイル", "ﾀﾞｳﾝﾛｰﾄﾞ", "メール", "了解です", "よろしく", "今日は", "新着"]]
    words += [b"hello", b"the", b"host", b"ZMODEM", b"12/03/04", b"OK", b"[RET]", b"-->", b"No", b"Board"]
    pool = []
    for _ in range(5000):
        line = b""
        limit = rng.randint(10, 78)
        while len(line) < limit:
            line += rng.choice(words) + b" "
        line = line[:78].rstrip()
        roll = rng.random()
        if roll < escape_share / 2:  # a coloured line
            line = b"\x1b[%dm" % rng.randint(30, 37) + line + b"\x1b[m"
        elif roll < escape_share:  # a coloured word inside
            cut = len(line) // 2
            line = line[:cut] + b"\x1b[7m" + line[cut:] + b"\x1b[m"
        pool.append(line + b"\r\n")
    for _ in range(int(5000 * long_share)):  # far over 255 bytes
        body = bytes(rng.choice(b"abcdefgh XYZ0123") for _ in range(rng.randint(256, 3000)))
        pool.append(rng.choice([b"", b"#", b"\x1b[33m", b"N"]) + body + b"\r\n")
    return pool


def listing(boards):
    out = [b"\x1b[2J" + NEWS + b"\r\n", PLAIN_HEADER + b"\r\n", PLAIN_RULE + b"\r\n"]
    for n in range(1, boards + 1):
        out.append(listing_line(n) + b"\r\n")
    out.append(SEARCH_ENDED + b"\r\n")
    return b"".join(out)


def coloured(lines, rng, count):
    """Session lines as a host that colours all of its output sends them.
    `count` numbers the lines across blocks, so that the erases keep their
    rhythm."""
    out = []
    for line in lines:
        count += 1
        head = b"\x1b[2J" if count % 40 == 0 else b""
        tail = b"\x1b[K" if count % 20 == 0 else b""
        out.append(head + b"\x1b[1;3%dm" % rng.randint(0, 7) + line[:-2] + b"\x1b[m" + tail + b"\r\n")
    return out, count


SCREEN_OPENINGS = [b"\x1b[2J\x1b[H", b"\x1b[H\x1b[2J"]


def screen(lines, rng, count):
    """Coloured session lines with the cursor and page controls of a host
    that draws its screens: escape removal takes a control that does not end
    in "m" together with the text up to the next "m"."""
    out = []
    for line in lines:
        count += 1
        if count % 40 == 0:
            head = SCREEN_OPENINGS[count // 40 % 2]
        elif count % 20 == 0:
            head = b"\x1b[K"
        elif count % 10 == 0:
            head = b"\x1b[%d;1H" % rng.randint(1, 24)
        else:
            head = b""
        colour = b"" if head and count % 30 == 0 else b"\x1b[1;3%dm" % rng.randint(0, 7)
        out.append(head + colour + line[:-2] + b"\x1b[m" + b"\r\n")
    return out, count


def sjis_pool(rng):
    """Chat as people type it: mostly double-byte words, some half-width."""
    words = [w.encode("cp932") for w in
             ["こんにちは", "掲示板", "ファイル", "ﾀﾞｳﾝﾛｰﾄﾞ", "メール", "了解です", "よろしく", "今日は", "新着",
              "ありがとうございました", "では、また", "（笑）", "そうですね", "ｿﾌﾄ", "お疲れさまです", "ＺＯＲ"]]
    words += [b"OK", b"PC-98", b"12/03/04"]
    pool = []
    for _ in range(5000):
        line = b""
        limit = rng.randint(10, 78)
        while len(line) < limit:
            line += rng.choice(words) + rng.choice([b"", b"", b" "])
        pool.append(line + b"\r\n")
    return pool


def varied(lines, rng, state):
    """Session lines as a host that draws its screens in every way sends them."""
    out = []
    for line in lines:
        body = line[:-2]
        state["until_page"] -= 1
        if state["until_page"] <= 0:
            state["until_page"] = rng.randint(30, 50)
            state["pages"] += 1
            head = SCREEN_OPENINGS[state["pages"] % 2]
        else:
            head = rng.choice([b"", b"", b"", b"\x1b[%d;%dH" % (rng.randint(1, 25), rng.randint(1, 80)),
                               b"\x1b[K", b"\x1b[2K", b"\x1b[0K"])
        roll = rng.random()
        if roll < 0.3:
            body = b"\x1b[0;1;3%dm" % rng.randint(0, 7) + body + b"\x1b[m"
        elif roll < 0.5:
            body = b"\x1b[1m\x1b[3%dm" % rng.randint(0, 7) + body + b"\x1b[0m"
        elif roll < 0.7:
            cut = len(body) // 3
            body = b"\x1b[m" + body[:cut] + b"\x1b[1;31m" + body[cut:] + b"\x1b[m"
        elif roll < 0.85:
            body = b"\x1b[3%dm" % rng.randint(0, 7) + body + b"\x1b[m"
        else:
            body = b"\x1b[m" + body
        tail = rng.choice([b"", b"", b"\x1b[K", b"\x1b[0K"])
        out.append(head + body + tail + b"\r\n")
    return out


def adversarial(lines, rng):
    """Session lines made to trip up a fast path."""
    starts = [b"#", b"N", b"B", b"-", b"No.", b"NEWS", b"----", b"#00"]
    out = []
    for line in lines:
        body = line[:-2]
        roll = rng.random()
        if roll < 0.15:  # an escape mid-word
            cut = rng.randint(0, len(body))
            body = body[:cut] + b"\x1b[" + b"%d" % rng.randint(0, 99) + b"m" + body[cut:]
        elif roll < 0.25:  # a lone ESC
            cut = rng.randint(0, len(body))
            body = body[:cut] + b"\x1b" + body[cut:]
        elif roll < 0.3:  # a CSI whose digits run past byte 255
            body = b"\x1b[" + b"1;" * rng.randint(100, 200) + b"33m" + body
        elif roll < 0.4:  # repeated erases
            body = b"\x1b[2J" * rng.randint(2, 4) + b"\x1b[0J\x1b[*" + body
        elif roll < 0.5:  # a CSI without its "m": the removal eats up to the next one
            body = b"\x1b[5" + body + rng.choice([b"", b" m", b"\x1b[m"])
        elif roll < 0.6:  # the start of a marker, coloured
            body = b"\x1b[1m" + rng.choice(starts) + b"\x1b[m" + body
        elif roll < 0.7:
            body = rng.choice(starts) + body
        out.append(body + b"\r\n")
    if rng.random() < 0.1:  # now and then a 64 KB line
        out.append(bytes(rng.choice(b"ab #N\x1b[m0123;") for _ in range(65536)) + b"\r\n")
    return out


def listing_line(n):
    title = ("掲示板その%d" % n).encode("cp932")
    return (b"\x1b[1;33m#%03d\x1b[m NAME%04d \x1b[36m" % (n, n)) + title + b"\x1b[m" + DOT + b" 12/03/04 new"


def write_until(f, size, chunks):
    written = 0
    for chunk in chunks:
        if written >= size:
            return
        f.write(chunk)
        written += len(chunk)


def session_chunks(rng, shape, escape_share, long_share):
    """About 3000 session lines, then a listing of 90 boards, over and over."""
    if shape in ("chat", "lf", "cr", "varied", "adversarial"):
        pool = sjis_pool(rng)
    else:
        pool = chat_pool(rng, 0 if shape != "plain" else escape_share, long_share)
    block = listing(90)
    count = 0
    state = {"until_page": 40, "pages": 0}
    while True:
        lines = rng.choices(pool, k=3000)
        if shape == "coloured":
            lines, count = coloured(lines, rng, count)
        elif shape == "screen":
            lines, count = screen(lines, rng, count)
        elif shape == "varied":
            lines = varied(lines, rng, state)
        elif shape == "adversarial":
            lines = adversarial(lines, rng)
        chunk = b"".join(lines) + block
        if shape == "lf":
            chunk = chunk.replace(b"\r\n", b"\n")
        elif shape == "cr":
            chunk = chunk.replace(b"\r\n", b"\r")
        yield chunk


def repeated(chunk):
    while True:
        yield chunk


def generate(path, size, escape_share=0.1, long_share=0.01, seed=1, shape="plain"):
    rng = random.Random(seed)
    with open(path, "wb") as f:
        if shape == "listings":
            write_until(f, size, repeated(listing(90)))
        elif shape == "unclosed":
            f.write(listing(90)[: -len(SEARCH_ENDED) - 2])
            write_until(f, size, repeated(b"".join(listing_line(n) + b"\r\n" for n in range(1, 91))))
        elif shape == "oneline":
            # One line, no line end: the reader keeps 255 bytes of it.
            f.write(listing(90))
            write_until(f, size, repeated(bytes(rng.choice(b"abcdefgh XYZ0123#N") for _ in range(1 << 20))))
        else:
            write_until(f, size, session_chunks(rng, shape, escape_share, long_share))


SHAPES = ["plain", "coloured", "screen", "chat", "varied", "adversarial", "listings", "unclosed", "lf", "cr",
          "oneline"]

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")


def prepare(folder, size, escape_share, long_share, shape, seed):
    # VELMIR.CFG, ZOR.CFG (macro folder mac\) and the launcher mac\host1.mac,
    # so that the run reads the launcher, imports and writes both files.
    shutil.copytree(EXAMPLES, folder, dirs_exist_ok=True)
    log = os.path.join(folder, "cap.log")
    generate(log, size, escape_share, long_share, seed=seed, shape=shape)
    # A log written just now is still being written back to disk; the
    # program's own fsync of its two small files would wait for that too.
    # A capture log is written long before it is imported.
    os.sync()
    return log


def timed(argv, cwd):
    """Wall time of one run and its exit code."""
    start = time.perf_counter()
    code = subprocess.call(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, code


def peak_rss_kib(argv, cwd):
    """Maximum resident set size as GNU time reports it (wait4 in Python
    would count the forked interpreter's pages too)."""
    if not os.path.exists("/usr/bin/time"):
        return None
    done = subprocess.run(["/usr/bin/time", "-f", "%M", *argv], cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(done.stderr.strip().splitlines()[-1])


# The least any line-by-line reader can do: one memchr for LF per line, 64 KiB
# reads. Shown beside wc -l, which counts LF bytes without visiting lines.
LINE_LOOP_C = r"""
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
static char buf[1 << 16];
int main(int argc, char **argv) {
    int fd = open(argv[1], O_RDONLY);
    long lines = 0;
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        for (char *p = buf, *e = buf + n; (p = memchr(p, '\n', (size_t)(e - p))) != NULL; ++p) ++lines;
    printf("%ld\n", lines);
    return 0;
}
"""


def build_line_loop(folder):
    source = os.path.join(folder, "line_loop.c")
    exe = os.path.join(folder, "line_loop")
    with open(source, "w") as f:
        f.write(LINE_LOOP_C)
    if subprocess.call(["cc", "-O2", "-o", exe, source], stderr=subprocess.DEVNULL) != 0:
        return None
    return exe


def heap_summary(exe, folder):
    done = subprocess.run(["valgrind", "--tool=memcheck", exe, "-C", "-Lcap.log", "host1"], cwd=folder,
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"total heap usage: ([\d,]+) allocs, ([\d,]+) frees, ([\d,]+) bytes allocated", done.stderr)
    return m.group(0) if m else done.stderr[-400:]


def median_ratio(numerators, denominators):
    return statistics.median(a / b for a, b in zip(numerators, denominators))


def run_shape(args, exe, shape):
    with tempfile.TemporaryDirectory() as folder:
        log = prepare(folder, int(args.size_mb * 1024 * 1024), args.escape_share, args.long_share, shape,
                      args.seed)
        size = os.path.getsize(log)
        wc = ["wc", "-l", "cap.log"]
        commands = {"velmir": [exe, "-C", "-Lcap.log", "host1"]}
        if args.compare:
            commands["compare"] = [os.path.abspath(args.compare), "-C", "-Lcap.log", "host1"]
        lines = subprocess.run(wc, cwd=folder, capture_output=True, text=True).stdout.split()[0]
        print(f"== {shape} log: {size / 1e6:.1f} MB, {lines} lines")
        # A few rounds before the timed ones: the first runs after a log was
        # written are slower for both and steady only after a while.
        for _ in range(3):
            timed(wc, folder)
            for name, argv in commands.items():
                _, code = timed(argv, folder)
        for name, argv in commands.items():
            print(f"{name} exit code: {timed(argv, folder)[1]}")
        line_loop = build_line_loop(folder) if args.line_loop else None
        if line_loop:
            commands["loop"] = [line_loop, "cap.log"]

        times = {"wc": [], **{name: [] for name in commands}}
        for _ in range(args.runs):
            times["wc"].append(timed(wc, folder)[0])
            for name, argv in commands.items():
                times[name].append(timed(argv, folder)[0])
        labels = {"velmir": "velmir -C -L", "compare": "compare -C -L", "loop": "memchr loop"}
        print(f"wc -l          median {statistics.median(times['wc']) * 1000:8.1f} ms   ({args.runs} runs)")
        for name in commands:
            print(f"{labels[name]:<14} median {statistics.median(times[name]) * 1000:8.1f} ms   "
                  f"(ratio to wc {median_ratio(times[name], times['wc']):.2f})")
        ratio = median_ratio(times['velmir'], times['wc'])
        print(f"ratio velmir / wc: {ratio:.2f} (median of pairwise ratios)")
        row = [shape, f"{ratio:.2f}"]
        if args.compare:
            ab = median_ratio(times['compare'], times['velmir'])
            print(f"ratio compare / velmir: {ab:.3f} (median of pairwise ratios)")
            row += [f"{median_ratio(times['compare'], times['wc']):.2f}", f"{ab:.3f}"]
        rss = peak_rss_kib(commands["velmir"], folder)
        print(f"velmir peak RSS: {rss} KiB (/usr/bin/time)")
        row.append(f"{rss}")
        print(f"velmir -? peak RSS: {peak_rss_kib([exe, '-?'], folder)} KiB (baseline)")

        if args.heap:
            print(f"heap, {args.size_mb:g} MB log: {heap_summary(exe, folder)}")
            generate(log, 1024 * 1024, args.escape_share, args.long_share, seed=args.seed, shape=shape)
            print(f"heap, 1 MB log:  {heap_summary(exe, folder)}")
        return row


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", default=os.environ.get("VELMIR_EXE"))
    ap.add_argument("--compare", help="a second velmir executable, timed in the same rounds (A/B)")
    ap.add_argument("--shapes", default=",".join(SHAPES), help="comma-separated, of: " + ", ".join(SHAPES))
    ap.add_argument("--seed", type=int, default=1, help="seed of the generated logs")
    ap.add_argument("--size-mb", type=float, default=100)
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--escape-share", type=float, default=0.1,
                    help="plain log: share of session lines with colour sequences (half of them at the line start)")
    ap.add_argument("--long-share", type=float, default=0.01, help="share of session lines over 255 bytes")
    ap.add_argument("--line-loop", action="store_true",
                    help="also time a minimal memchr line loop (built with cc) as the floor of line-by-line reading")
    ap.add_argument("--heap", action="store_true", help="also compare valgrind heap summaries (1 MB vs full size)")
    args = ap.parse_args()
    if not args.exe:
        ap.error("give --exe or set VELMIR_EXE")
    exe = os.path.abspath(args.exe)
    shapes = args.shapes.split(",")
    for shape in shapes:
        if shape not in SHAPES:
            ap.error(f"unknown shape {shape}")
    rows = [run_shape(args, exe, shape) for shape in shapes]
    header = ["shape", "velmir / wc"] + (["compare / wc", "compare / velmir"] if args.compare else []) + ["RSS KiB"]
    print("\n| " + " | ".join(header) + " |\n|" + "---|" * len(header))
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
