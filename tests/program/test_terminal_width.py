"""The terminal's character set taken from the locale variables, and the
probe that learns how wide the terminal draws the double-byte characters of
ambiguous width, through a pseudo-terminal that plays the terminal."""
import fcntl
import os
import struct
import termios
import threading
import time
import unittest

from editor_session import RIGHT, Folder, Session, host1_source
from velmir_run import WINDOWS, run, sj

PTY = 'a pseudo-terminal that plays the terminal; a Windows console takes the characters as UTF-16'
PAGE1_HELP = '[Q]: 終了'
PAGE2_HELP = '[Q]: 戻る'
WHERE = b'\x1b[6n'
# The key help of the pages, as a terminal that draws the arrows narrow
# gets it (each with its blank) and as one that draws them wide.
NARROW_HELP = '[↑ ][↓ ][8][2]: 移動  [← ][→ ][4][6]: ページ切替'.encode('utf-8')
WIDE_HELP = '[↑][↓][8][2]: 移動  [←][→][4][6]: ページ切替'.encode('utf-8')


def without_requests(s):
    return s.text().replace(WHERE, b'')


class Terminal(Session):
    """Answers the probe's two requests with `replies`, `delay` seconds
    after they came, and first sends `typed`, keys typed meanwhile."""

    def __init__(self, folder, replies=b'', typed=b'', delay=0.0, **kwargs):
        self.replies, self.typed, self.delay = replies, typed, delay
        self.answered = False
        super().__init__(folder, **kwargs)

    def answer(self):
        if self.answered or self.text().count(WHERE) < 2:
            return
        self.answered = True

        def send():
            os.write(self.master, self.typed)
            if self.typed:
                time.sleep(0.05)
            os.write(self.master, self.replies)

        threading.Timer(self.delay, send).start()


@unittest.skipIf(WINDOWS, PTY)
class WidthProbe(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.cleanup)
        self.folder.put('mac/host1.mac', host1_source())

    def session(self, **kwargs):
        s = Terminal(self.folder, **kwargs)
        self.addCleanup(s.close)
        s.expect(PAGE1_HELP)
        return s

    def quit(self, s):
        s.type('q', 'y', 'n')
        self.assertEqual(s.wait(), 0, s.text()[-600:])
        self.assertEqual(s.stty_after(), s.stty_before)

    def test_ambiguous_characters_get_a_blank_unless_the_terminal_draws_them_wide(self):
        cases = (
            ('narrow', b'\x1b[22;10R\x1b[22;11R', NARROW_HELP, 2),
            ('wide', b'\x1b[22;10R\x1b[22;12R', WIDE_HELP, 2),
            # Wrapped at the margin, the character tells nothing: narrow for
            # this once, and the next one asks again.
            ('wrapped', b'\x1b[22;80R\x1b[23;3R', NARROW_HELP, 4),
            ('no answer', b'', NARROW_HELP, 2),
        )
        for name, replies, shown, requests in cases:
            with self.subTest(terminal=name):
                s = self.session(replies=replies)
                s.type(RIGHT)
                s.expect(PAGE2_HELP)
                s.type('q')
                s.expect(PAGE1_HELP)
                # Page 1, page 2 and page 1 again; only the first asked.
                self.assertEqual(without_requests(s).count(shown), 3)
                self.assertEqual(s.text().count(WHERE), requests)
                self.quit(s)

    def test_a_key_typed_during_the_probe_is_kept(self):
        s = self.session(replies=b'\x1b[22;10R\x1b[22;12R', typed=RIGHT.encode('utf-8'))
        s.expect(PAGE2_HELP)
        s.type('q')
        s.expect(PAGE1_HELP)
        self.quit(s)

    def test_a_late_answer_is_no_key(self):
        # The reply comes after the probe gave up: its digits would move the
        # cursor (2 is down on page 1) if they were taken for keys.
        s = self.session(replies=b'\x1b[22;10R\x1b[22;12R', delay=0.6)
        time.sleep(0.8)
        self.assertIn(NARROW_HELP, without_requests(s))
        s.type(' ')
        s.expect('ログファイル名ヘッダ')
        s.type('\r')
        s.expect(PAGE1_HELP)
        self.quit(s)

    def test_a_resize_asks_for_the_page_again(self):
        s = self.session()
        time.sleep(0.3)
        mark = len(s.text())
        fcntl.ioctl(s.slave, termios.TIOCSWINSZ, struct.pack('HHHH', 30, 100, 0, 0))
        deadline = time.monotonic() + 5
        while len(s.text()) == mark and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertGreater(len(s.text()), mark, 'nothing written after the resize')
        self.quit(s)


@unittest.skipIf(WINDOWS, PTY)
class LocaleVariables(unittest.TestCase):
    """The first of LC_ALL, LC_CTYPE and LANG that is set and not empty names
    the terminal's character set, installed here or not (the test machines
    have no ja_JP.UTF-8, and no xx_YY at all)."""

    def test_the_locale_variables_decide_utf8(self):
        folder = Folder()
        self.addCleanup(folder.cleanup)
        folder.put('mac/host1.mac', host1_source())
        cases = (
            ({'LC_ALL': None, 'LC_CTYPE': None, 'LANG': 'ja_JP.UTF-8'}, True),
            ({'LC_ALL': 'C', 'LC_CTYPE': None, 'LANG': 'ja_JP.UTF-8'}, False),
            ({'LC_ALL': '', 'LC_CTYPE': 'xx_YY.utf8', 'LANG': 'C'}, True),
            ({'LC_ALL': None, 'LC_CTYPE': 'ja_JP.SJIS', 'LANG': 'ja_JP.UTF-8'}, False),
            ({'LC_ALL': None, 'LC_CTYPE': None, 'LANG': None}, False),
        )
        for env, utf8 in cases:
            with self.subTest(env=env):
                s = Session(folder, env=env)
                self.addCleanup(s.close)
                s.expect(PAGE1_HELP if utf8 else sj(PAGE1_HELP))
                s.type('q', 'y', 'n')
                self.assertEqual(s.wait(), 0)
                label = 'ファイルボード新規検索'
                self.assertIn((label.encode('utf-8') if utf8 else sj(label)), s.text())
                self.assertNotIn((sj(label) if utf8 else label.encode('utf-8')), s.text())
                self.assertEqual(WHERE in s.text(), utf8)


class ThroughPipes(unittest.TestCase):
    def test_a_pipe_gets_no_probe_and_no_blanks(self):
        folder = Folder()
        self.addCleanup(folder.cleanup)
        code, out, _ = run([], folder.path, keys=[b'q', b'y'], env={'LC_ALL': 'C.UTF-8'})
        self.assertEqual(code, 0)
        self.assertIn(sj('[↑][↓][8][2]: 移動'), out)
        self.assertNotIn(WHERE, out)


if __name__ == '__main__':
    unittest.main()
