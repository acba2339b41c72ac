"""The editor on a terminal as users expect it: the alternate screen, a
repaint after a stop, a refusal of terminals it cannot use, input fields that
keep to their width, no control bytes from a file, DOS/V without the resident
program's bytes, and an absolute path as the settings file."""
import os
import signal
import subprocess
import time
import unittest

from editor_session import DOWN, EXE, LEFT, Folder, Session, host1_source
from velmir_run import WINDOWS, run, sj

PAGE1_HELP = '[Q]: 終了'
BOARD_HELP = '[P]: パスワード設定'
ENTER, LEAVE = b'\x1b[?1049h', b'\x1b[?1049l'
HIDE, SHOW = b'\x1b[?25l', b'\x1b[?25h'
DOSV_CFG = ('; Velmir.exe version 3.5\r\n\r\nmachine\t\tDOS/V\r\nkey_left\t75\r\nkey_right\t77\r\n'
            'key_up\t\t72\r\nkey_down\t80\r\n').encode('cp932')


class TerminalTest(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.cleanup)
        self.folder.put('mac/host1.mac', host1_source())

    def start(self, *args, **session):
        if WINDOWS:
            self.skipTest('a pseudo-terminal with POSIX terminal settings and signals; under wine the editor '
                          'runs on a console through tmux (test_tmux)')
        s = Session(self.folder, args or ('host1',), **session)
        self.addCleanup(s.close)
        return s

    def editor(self, *args, **session):
        s = self.start(*args, **session)
        s.expect(PAGE1_HELP)
        return s

    def finish(self, s, code=0):
        self.assertEqual(s.wait(), code, s.text()[-600:])
        self.assertEqual(s.stty_after(), s.stty_before)
        return s.text()


class AlternateScreen(TerminalTest):
    def test_save_reports_stand_below_the_shells_lines(self):
        s = self.editor()
        s.type('q', 'y', 'y')
        out = self.finish(s)
        page = out.find(sj(' 10. [ ファイルボード新規検索       ] : ').decode('cp932').encode('utf-8'))
        self.assertLess(out.find(ENTER), page)
        self.assertLess(page, out.rfind(LEAVE))
        self.assertLess(out.rfind(LEAVE), out.find('設定内容の書き込み'.encode('utf-8')))
        self.assertEqual(out.count(ENTER), 1)
        self.assertLess(out.rfind(HIDE), out.rfind(SHOW))

    def test_every_way_out_leaves_it(self):
        for name, how in (('quit', None), ('Ctrl-C', b'\x03'), ('TERM', signal.SIGTERM), ('HUP', signal.SIGHUP),
                          ('QUIT', signal.SIGQUIT)):
            with self.subTest(way=name):
                s = self.editor()
                if how is None:
                    s.type('q', 'y', 'n')
                    code = 0
                elif isinstance(how, bytes):
                    s.type(how)
                    code = -signal.SIGINT
                else:
                    s.proc.send_signal(how)
                    code = -how
                out = self.finish(s, code)
                self.assertGreater(out.rfind(LEAVE), out.rfind(ENTER), name)
                self.assertGreater(out.rfind(SHOW), out.rfind(HIDE), name)

    def test_end_of_input_leaves_it_before_the_report(self):
        # Keys from a pipe that ends, the screen a terminal.
        s = self.start(stdin=subprocess.PIPE)
        s.expect(PAGE1_HELP)
        s.proc.stdin.close()
        out = self.finish(s, 1)
        self.assertLess(out.rfind(LEAVE), out.find(b'end of input'))
        self.assertGreater(out.rfind(SHOW), out.rfind(HIDE))

    def test_pipe_gets_no_alternate_screen(self):
        proc = subprocess.run([EXE, 'host1'], cwd=self.folder.path, input=b'q', stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=dict(os.environ, TERM='xterm'), timeout=10)
        self.assertEqual(proc.returncode, 1)  # end of input at the end question
        self.assertNotIn(b'\x1b[?1049', proc.stdout)


class Repaint(TerminalTest):
    def test_stop_and_continue_draw_the_page_and_the_open_prompt_again(self):
        s = self.editor()
        s.type(DOWN, DOWN, DOWN, ' ')
        s.expect('処理中のメモ')
        s.type('メモ')
        s.expect('メモ')
        # The stop of Ctrl-Z, then fg: the program's own handler undoes the
        # terminal's state, and the continue brings it back.
        s.proc.send_signal(signal.SIGTSTP)
        s.expect(LEAVE)
        time.sleep(0.2)
        s.proc.send_signal(signal.SIGCONT)
        s.expect(ENTER)
        s.expect('Velmir utility  version 3.5')
        s.expect(' 18. [ ユーザーリストの記録         ] : ')
        s.expect('処理中のメモ')
        s.expect('入力 >')
        s.expect('メモ')
        s.type('A\r')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        self.assertIn(b'    $A = "' + sj('メモA') + b'"\r\n', self.folder.get('mac/hst1.mac'))


class UnfitTerminal(TerminalTest):
    def test_small_or_dumb_terminal_is_refused_in_the_programs_own_words(self):
        way = '編集画面を使わずに作成するには -C を付けて実行して下さい.'.encode('utf-8')
        for size, term, why in (((24, 80), 'xterm', '編集画面には 80x25 以上の端末が必要です (この端末は 80x24).'),
                                ((25, 79), 'xterm', '編集画面には 80x25 以上の端末が必要です (この端末は 79x25).'),
                                ((25, 80), 'dumb', 'TERM=dumb の端末では編集画面を表示出来ません.')):
            with self.subTest(size=size, term=term):
                s = self.start(size=size, term=term)
                out = self.finish(s, 1)
                self.assertIn(b'\aError: ' + why.encode('utf-8') + b'\r\n       ' + way + b'\r\n', out)
                self.assertNotIn(b'velmir: ', out)
                self.assertNotIn(PAGE1_HELP.encode('utf-8'), out)
                self.assertNotIn(ENTER, out)
                self.assertEqual(self.folder.listing('mac'), ['host1.mac'])

    def test_no_size_and_command_line_mode_are_not_refused(self):
        s = self.editor(size=(0, 0))
        s.type('q', 'y', 'n')
        self.finish(s)
        s = self.start('-C', 'host1', size=(10, 40), term='dumb')
        self.finish(s)
        self.assertEqual(self.folder.listing('mac'), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])


class InputField(TerminalTest):
    def test_typed_and_pasted_text_stays_in_the_field(self):
        s = self.editor()
        s.type(DOWN, DOWN, DOWN, ' ')  # setting 4 keeps 32 bytes
        s.expect('処理中のメモ')
        mark = len(s.text())
        s.type('y' * 80)  # a paste: one write
        s.type(*['z'] * 5)
        s.type('\r')
        s.expect(PAGE1_HELP)
        echoed = s.text()[mark:]
        self.assertTrue(echoed.startswith(b'y' * 32 + b'\a' * 53 + b'\r\n'), echoed[:120])
        self.assertNotIn(b'z', echoed)
        s.type('q', 'y', 'y')
        self.finish(s)
        self.assertIn(b'    $A = "' + b'y' * 32 + b'"\r\n', self.folder.get('mac/hst1.mac'))

    def test_a_paste_of_broken_utf8_is_taken_as_question_marks(self):
        # Every E9h starts a character that the next E9h breaks off: the
        # conversion of typed UTF-8 must stay within its buffer however long
        # the paste is.
        s = self.editor()
        s.type(DOWN, DOWN, DOWN, ' ')
        s.expect('処理中のメモ')
        s.type(b'\xe9' * 2000)
        s.type('\r')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        self.assertIn(b'    $A = "' + b'?' * 32 + b'"\r\n', self.folder.get('mac/hst1.mac'))


class ControlBytes(TerminalTest):
    def test_board_title_shows_dots_for_control_bytes_and_keeps_them(self):
        title = b'\x1b[2J\x1b[31mRED\x07\x08X'
        self.folder.put('mac/host1.mac', host1_source().replace(sj('メインボード'), title))
        s = self.editor()
        s.type(LEFT)
        s.expect(b'MAIN     .[2J.[31mRED..X')
        s.expect(BOARD_HELP)
        s.type('q', 'q', 'y', 'y')
        out = self.finish(s)
        self.assertNotIn(b'\x1b[31m', out)
        self.assertIn(b'MAIN     ' + title + b'\r\n', self.folder.get('mac/hst1.mac'))


class DosvOnATerminal(TerminalTest):
    def test_no_resident_program_bytes_and_a_hidden_cursor(self):
        self.folder.put('VELMIR.CFG', DOSV_CFG)
        s = self.editor()
        s.type('q', 'y', 'n')
        out = self.finish(s)
        self.assertNotIn(b'\x1b0', out)
        self.assertNotIn(b'\x1b1', out)
        self.assertLess(out.find(HIDE), out.find(PAGE1_HELP.encode('utf-8')))
        self.assertGreater(out.rfind(SHOW), out.rfind(HIDE))

    def test_a_pipe_still_gets_them(self):
        self.folder.put('VELMIR.CFG', DOSV_CFG)
        code, out, _ = run(['host1'], self.folder.path, keys=[b'q', b'y', b'n'], pause=0.2)
        self.assertEqual(code, 0)
        self.assertTrue(out.endswith(b'\x1b[2J\x1b1'), out[-20:])
        self.assertNotIn(b'\x1b[?25', out)


class AbsolutePath(TerminalTest):
    def test_absolute_path_of_an_existing_file_is_the_settings_file(self):
        path = os.path.join(self.folder.path, 'mac', 'host1.mac')
        proc = subprocess.run([EXE, '/C', path, '/x'], cwd=self.folder.path, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(proc.returncode, 0, proc.stdout[-300:])
        self.assertIn(sj('設定内容の読み込み'), proc.stdout)
        self.assertEqual(self.folder.listing('mac'), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])
        # A path that names nothing stays an option, as before: the defaults.
        proc = subprocess.run([EXE, '/C', path + '.none'], cwd=self.folder.path, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
        self.assertNotIn(sj('設定内容の読み込み'), proc.stdout)


if __name__ == '__main__':
    unittest.main()
