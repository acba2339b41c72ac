"""Whole-program runs of the board list import (velmir -C -L<log>)."""
import os
import subprocess
import tempfile
import unittest

EXE = os.environ["VELMIR_EXE"]

NEWS = "NEWS :日付指定 ([RET]:news)".encode("cp932")
SEARCH_ENDED = "BOARD NEWS :検索が終了しました。".encode("cp932")
NAVO_HEADER = b"No.   Name     Board title"
NAVO_RULE = b"----- -------- --------------------------------"


def progress(name, result):
    return "ログ内容の読み込み : \"".encode("cp932") + name + b"\" ... Wait\b\b\b\b" + result + b"\n"


def board(n):
    return b"#%03d NAME%04d Board title %d" % (n, n, n)


class BoardImportRun(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        # The current version, so that no questionnaire runs.
        self.write("VELMIR.CFG", b"; Velmir.exe version 3.5\r\n")

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def run_velmir(self, *args):
        done = subprocess.run([EXE, *args], cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        return done.returncode, done.stdout

    def test_progress_line_then_completed(self):
        cases = [
            ("plain form", [], [NEWS, board(1), b"\x1b[33m" + board(2) + b"\x1b[m", SEARCH_ENDED]),
            ("NAVO form by -K", ["-K"], [NEWS, b"*" + board(1), b" " + board(2), SEARCH_ENDED]),
            ("NAVO form by its header", [], [NAVO_HEADER, NAVO_RULE, b"*" + board(1), NAVO_RULE]),
        ]
        for what, options, lines in cases:
            with self.subTest(what):
                self.write("cap.log", b"".join(line + b"\r\n" for line in lines))
                code, out = self.run_velmir("-C", *options, "-Lcap.log")
                self.assertEqual(code, 0, out)
                self.assertIn(progress(b"cap.log", b"Completed"), out)

    def test_log_name_arrives_lower_cased(self):
        self.write("CAP.LOG", NEWS + b"\r\n" + board(1) + b"\r\n")
        code, out = self.run_velmir("-C", "-LCAP.LOG")
        self.assertEqual(code, 0, out)
        self.assertIn(progress(b"cap.log", b"Completed"), out)

    def test_missing_log(self):
        code, out = self.run_velmir("-C", "-Lnone.log")
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith(b"\n\n\aError: " + "ログを読み込めません.".encode("cp932") + b"\n"), out)
        self.assertNotIn("ログ内容の読み込み".encode("cp932"), out)

    def test_too_many_boards(self):
        self.write("cap.log", NEWS + b"\r\n" + b"".join(board(n) + b"\r\n" for n in range(1, 102)))
        code, out = self.run_velmir("-C", "-Lcap.log")
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith(progress(b"cap.log", b"Error") + "\aボード数が多すぎます.".encode("cp932") + b"\n"),
                        out)


if __name__ == "__main__":
    unittest.main()
