"""Whole-program runs of the board list import (velmir -C -L<log>)."""
import os
import shutil
import subprocess
import unittest

from velmir_run import Folder, cause_line

EXE = os.environ["VELMIR_EXE"]
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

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
        self.folder = Folder()
        self.dir = self.folder.path
        # VELMIR.CFG of the current version (no questionnaire), ZOR.CFG with
        # the macro folder mac\, the launcher mac\host1.mac and its capture.
        shutil.copytree(EXAMPLES, self.dir, dirs_exist_ok=True)

    def tearDown(self):
        self.folder.cleanup()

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
                self.folder.put("cap.log", b"".join(line + b"\r\n" for line in lines))
                code, out = self.run_velmir("-C", *options, "-Lcap.log", "host1")
                self.assertEqual(code, 0, out)
                self.assertIn(progress(b"cap.log", b"Completed"), out)

    def test_log_name_arrives_lower_cased(self):
        self.folder.put("CAP.LOG", NEWS + b"\r\n" + board(1) + b"\r\n")
        code, out = self.run_velmir("-C", "-LCAP.LOG", "host1")
        self.assertEqual(code, 0, out)
        self.assertIn(progress(b"cap.log", b"Completed"), out)

    def test_missing_log(self):
        code, out = self.run_velmir("-C", "-Lnone.log", "host1")
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith(b"\n\n\aError: " + "ログを読み込めません.".encode("cp932") + b"\n"
                                     + cause_line(b"none.log", "missing")), out)
        self.assertNotIn("ログ内容の読み込み".encode("cp932"), out)

    def test_too_many_boards(self):
        # 101 boards that the launcher's six do not include.
        self.folder.put("cap.log", NEWS + b"\r\n" + b"".join(board(n) + b"\r\n" for n in range(101, 202)))
        code, out = self.run_velmir("-C", "-Lcap.log", "host1")
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith(progress(b"cap.log", b"Error") + "\aボード数が多すぎます.".encode("cp932") + b"\n"),
                        out)


    def test_log_without_a_board_line_keeps_the_list_and_writes_nothing(self):
        # Taken as the truth, such a log would drop every board and password.
        garbage = bytes((i * 167 + 13) % 256 for i in range(8192))
        for what, data in (("empty", b""), ("binary", garbage), ("a chat", b"hello\r\nbye\r\n"),
                           ("a listing without boards", NEWS + b"\r\nnothing new\r\n" + SEARCH_ENDED + b"\r\n")):
            with self.subTest(what):
                self.folder.put("e.log", data)
                code, out = self.run_velmir("-C", "-Le.log", "host1")
                self.assertEqual(code, 1, out)
                self.assertTrue(out.endswith(progress(b"e.log", b"Error") +
                                             "\aログにボードリストがありません.".encode("cp932") + b"\n"), out)
                self.assertEqual(os.listdir(os.path.join(self.dir, "mac")), ["host1.mac"])

    def test_example_refreshes_the_board_block(self):
        # The example launcher lists #001 #002 #003 #004 #005 #010; its
        # capture shows #001 #002 #004 #006 #003 #010.
        code, out = self.run_velmir("-C", "-Lboards.log", "host1")
        self.assertEqual(code, 0, out)
        self.assertIn(progress(b"boards.log", b"Completed"), out)
        macro = [name for name in os.listdir(os.path.join(self.dir, "mac")) if name.lower() == "hst1.mac"]
        with open(os.path.join(self.dir, "mac", macro[0]), "rb") as f:
            text = f.read()
        block = text.split(b"; // Start of brd //\r\n")[1].split(b"; // End of brd //")[0].split(b"\r\n")[:-1]
        # Kept rows in their old order with their flags and passwords, #005
        # dropped, the new #006 last with search off and no password.
        self.assertEqual([row[:15] for row in block],
                         [b";o$________#001", b";o$zor96   #002", b";x$________#003", b";o$________#004",
                          b";o$________#010", b";x$________#006"])
        # "#003 ... ･ 12件": cut before the " ･", then one trailing blank less.
        with open(os.path.join(self.dir, "boards.log"), "rb") as f:
            log_row = [line for line in f.read().split(b"\r\n") if line.startswith(b"#003")][0]
        cut = log_row[:log_row.rindex(" ･".encode("cp932"))][:-1]
        self.assertEqual(block[2][11:], cut[:46])
        self.assertTrue(block[2].endswith(b" "))


if __name__ == "__main__":
    unittest.main()
