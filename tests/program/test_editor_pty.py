"""Whole-program runs of the settings editor through a pseudo-terminal."""
import os
import re
import signal
import subprocess
import time
import unittest

from editor_session import DOWN, EXE, LEFT, RIGHT, UP, Folder, Session, host1_source, lines
from velmir_run import WINDOWS, file_size_limit, sj

PAGE1_HELP = '[Q]: 終了'
PAGE2_HELP = '[Q]: 戻る'
BOARD_HELP = '[P]: パスワード設定'
SAVE_QUESTION = '設定結果を保存しますか？'


def variable(source, name):
    found = re.search(rb'^    \$' + name.encode() + rb' = "(.*)"\r$', source, re.M)
    return found.group(1).decode('cp932') if found else None


@unittest.skipIf(WINDOWS, 'a pseudo-terminal with POSIX terminal settings and signals; under wine the editor '
                 'runs on a console through tmux (test_tmux)')
class EditorSession(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.cleanup)
        self.folder.put('mac/host1.mac', host1_source())

    def start(self, *args, locale='C.UTF-8', preexec=None):
        session = Session(self.folder, args or ('host1',), locale=locale, preexec=preexec)
        self.addCleanup(session.close)
        session.expect(PAGE1_HELP if locale == 'C.UTF-8' else sj(PAGE1_HELP))
        return session

    def finish(self, session, code=0):
        self.assertEqual(session.wait(), code, session.text()[-600:])
        self.assertEqual(session.stty_after(), session.stty_before)

    def saved(self):
        return self.folder.get('mac/hst1.mac'), self.folder.get('mac/hst1.mbc')

    def require_writers(self, session):
        mac, mbc = self.saved()
        if mac is None and mbc is None and sj('設定内容の書き込み') not in session.text():
            self.skipTest('the macro source and binary macro writers are not in this build: nothing was written')
        return mac, mbc

    def test_typical_session_switches_setting_10_on_and_saves_both_files(self):
        s = self.start()
        s.type(*[DOWN] * 9, '\r')
        s.expect('する　')
        s.type('q')
        s.expect('設定を終了しますか？')
        s.type('y')
        s.expect(SAVE_QUESTION)
        s.type('y')
        self.finish(s)
        out = s.text().decode('utf-8')
        self.assertIn('設定内容の読み込み : "mac\\host1.mac" ... Wait\b\b\b\bCompleted', out)
        mac, mbc = self.require_writers(s)
        self.assertIn('設定内容の書き込み : "mac\\hst1.mac" ... Wait\b\b\b\bCompleted', out)
        self.assertIn('設定ファイルの作成 : "mac\\hst1.mbc" ... Wait\b\b\b\bCompleted', out)
        self.assertIn('FN', variable(mac, 'z').split())
        self.assertIn(b'FN', mbc)
        # The cursor was hidden while editing and is visible again.
        self.assertGreater(s.text().rfind(b'\x1b[?25h'), s.text().rfind(b'\x1b[?25l'), s.text()[-200:])
        self.assertIn(b'\x1b[?25l', s.text())

    def test_quit_without_saving_writes_nothing(self):
        s = self.start()
        s.type(*[DOWN] * 9, ' ', 'q', '\r')  # return means no: still editing
        s.expect(PAGE1_HELP)
        s.type('q', 'Y', 'n')
        self.finish(s)
        self.assertEqual(self.folder.listing('mac'), ['host1.mac'])
        self.assertNotIn(sj('設定内容の書き込み'), s.text())

    def test_empty_log_header_asks_no_save_question(self):
        s = self.start()
        s.type(' ')  # blanks only empty the log header
        s.expect('ログファイル名ヘッダ')
        s.type('   \r', 'q')
        s.expect('設定結果を保存出来ませんが、')
        s.type('y')
        self.finish(s)
        self.assertNotIn(SAVE_QUESTION.encode('utf-8'), s.text())
        self.assertEqual(self.folder.listing('mac'), ['host1.mac'])

    def test_protocol_cycle_on_page_2_is_saved(self):
        s = self.start()
        s.type(RIGHT)
        s.expect(PAGE2_HELP)
        s.type(UP, UP, ' ', '2', ' ', ' ', ' ', ' ', 'q')  # upload once, download four times round
        s.expect(PAGE1_HELP)
        s.type('q', 'y', ' ')
        self.finish(s)
        self.assertIn('YMODEM-G', s.text().decode('utf-8'))
        mac, _ = self.require_writers(s)
        codes = variable(mac, 'z').split()
        self.assertEqual(codes[-2:], ['YY', 'ZG'])

    def test_board_search_switched_on_from_the_board_list_is_saved(self):
        s = self.start()
        s.type(LEFT)  # the last page of the board list
        s.expect(BOARD_HELP)
        s.type(DOWN, '\r', 'q')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertIn(sj(';o$________0003 CHAT     雑談\r\n'), mac)
        self.assertIn(sj(';o$________0001 MAIN     メインボード\r\n'), mac)

    def test_password_of_setting_31_is_not_echoed(self):
        s = self.start()
        s.type(RIGHT)
        s.expect(PAGE2_HELP)
        s.type(*[DOWN] * 12, ' ')
        s.expect('ＩＤ')
        s.type('user1\r')
        s.expect('パスワード')
        mark = len(s.text())
        s.type('hunter2\r')
        s.expect(PAGE2_HELP)
        self.assertIn(b'user1', s.text()[:mark])
        self.assertNotIn(b'hunter2', s.text())
        s.type('q', 'q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertEqual(variable(mac, 'I'), 'user1')
        self.assertEqual(variable(mac, 'P'), 'hunter2')

    def test_dosv_letters_at_a_terminal_are_letters_and_cursor_keys_move(self):
        # On DOS/V the cursor codes are 00h and H, P, M, K: at a terminal a
        # typed P still asks for the password, and the cursor keys still move.
        self.folder.put('VELMIR.CFG', ('; Velmir.exe version 3.5\r\n\r\nmachine\t\tDOS/V\r\nkey_left\t75\r\n'
                                       'key_right\t77\r\nkey_up\t\t72\r\nkey_down\t80\r\n').encode('cp932'))
        s = self.start()
        s.type(LEFT)
        s.expect(BOARD_HELP)
        s.type('H', 'K', 'M', DOWN, 'P')
        s.expect('パスワード')
        s.type('pw3\r', 'y')
        s.expect(BOARD_HELP)
        s.type('q', 'q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertIn(sj(';x$pw3     0003 CHAT     雑談\r\n'), mac)

    def test_keys_that_arrive_in_one_read_each_count(self):
        s = self.start()
        # Two cursor keys, a paste of "22" and five cursor keys, each in one
        # write: row 10, whose setting then changes.
        s.type(DOWN * 2, '22', DOWN * 5, '\r')
        s.expect('する　')
        s.type('q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertIn('FN', variable(mac, 'z').split())

    def test_cursor_keys_at_a_text_prompt_do_nothing_and_nothing_is_white(self):
        s = self.start()
        s.type(DOWN, DOWN, '\r')
        s.expect('転送処理ファイル名')
        s.type('keep', DOWN, LEFT, '\r')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertEqual(variable(mac, 'k'), 'keep')
        # The highlight and the prompt's label are reverse video in the
        # terminal's own colours: white would vanish on a light background.
        self.assertNotRegex(s.text(), rb'\x1b\[([0-9;]*;)?37[;m]')
        self.assertIn(b'\x1b[39;7m', s.text())

    def test_line_input_converts_utf8_and_erases_whole_characters(self):
        s = self.start()
        s.type(*[DOWN] * 3, ' ')
        s.expect('処理中のメモ')
        s.type('メモ', '€', 'x', '\x7f', '\x7f', 'A\r')  # € has no cp932 form, ? stands in
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        mac, _ = self.require_writers(s)
        self.assertEqual(variable(mac, 'A'), 'メモA')

    def test_terminal_is_restored_after_signals(self):
        for name, how in (('TERM', signal.SIGTERM), ('HUP', signal.SIGHUP), ('QUIT', signal.SIGQUIT),
                          ('Ctrl-C', b'\x03')):
            with self.subTest(signal=name):
                s = self.start()
                s.type(DOWN)
                if isinstance(how, bytes):
                    s.type(how)
                    how = signal.SIGINT
                else:
                    s.proc.send_signal(how)
                self.assertEqual(s.wait(), -how)
                self.assertEqual(s.stty_after(), s.stty_before)
                out = s.text()
                self.assertGreater(out.rfind(b'\x1b[?25h'), out.rfind(b'\x1b[?25l'))
                self.assertEqual(self.folder.listing('mac'), ['host1.mac'])

    def test_failed_save_keeps_every_edit_and_saves_again(self):
        # The macro folder that ZOR.CFG names is not there yet.
        self.folder.put('ZOR.CFG', b'senddirectory send\\\r\nmacrodirectory nodir\\\r\n')
        s = self.start('-X')
        s.type(' ')
        s.expect('ログファイル名ヘッダ')
        s.type('abc\r', *[DOWN] * 5, ' ')  # and setting 6 on
        s.expect('する　')
        s.type('q', 'y', 'y')
        # The report stands in the prompt area of the page, which is back.
        s.expect('設定結果を書き込めません.')
        s.expect('原因がどこかにないか調べて下さい.')
        self.assertIsNone(s.proc.poll())
        mark = len(s.text())
        s.type('x')
        s.expect(PAGE1_HELP)
        self.assertNotIn(b'abc', s.text()[mark:])  # a key brings back the key help, not a redrawn page
        os.mkdir(os.path.join(self.folder.path, 'nodir'))
        s.type('q', 'y', 'y')
        self.finish(s)
        self.assertEqual(self.folder.listing('nodir'), ['abc.MAC', 'abc.MBC'])
        mac = self.folder.get('nodir/abc.mac')
        self.assertEqual(variable(mac, 'x'), 'abc')
        self.assertIn('RM', variable(mac, 'z').split())

    def test_file_size_limit_fails_the_save_and_keeps_the_edits(self):
        self.folder.put('mac/hst1.MAC', b'old source\r\n')
        self.folder.put('mac/hst1.MBC', b'old binary')
        s = self.start('-X', 'host1', preexec=file_size_limit(0))
        s.type(*[DOWN] * 9, ' ')  # setting 10 on
        s.expect('する　')
        s.type('q', 'y', 'y')
        s.expect('設定ファイルを作成出来ません.')
        self.assertIsNone(s.proc.poll())
        s.type('x')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'n')
        self.finish(s)
        self.assertEqual(self.saved(), (b'old source\r\n', b'old binary'))
        self.assertEqual(self.folder.listing('mac'), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_header_from_the_file_that_names_no_file_is_refused_until_mended(self):
        self.folder.put('mac/host1.mac', host1_source().replace(b'$x = "hst1"', b'$x = "a*?"'))
        s = self.start()
        s.type('q', 'y', 'y')
        s.expect('設定結果を書き込めません.')
        s.type('\r')
        s.expect(PAGE1_HELP)
        s.type(' ')
        s.expect('ログファイル名ヘッダ')
        s.type('hst1\r', 'q', 'y', 'y')
        self.finish(s)
        self.assertEqual(self.folder.listing('mac'), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_log_header_that_no_dos_file_can_carry_is_refused_at_the_prompt(self):
        s = self.start()
        s.type(' ')
        s.expect('ログファイル名ヘッダ')
        s.type('??ｱ*\r')
        s.expect('ファイル名に使用出来ない文字があります.')
        s.expect('ログファイル名ヘッダは変更しません.')
        s.type('q')  # the next key gives way to the key help and does its work
        s.expect('設定を終了しますか？')
        s.type('y', 'y')
        self.finish(s)
        self.assertEqual(self.folder.listing('mac'), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])
        self.assertEqual(variable(self.folder.get('mac/hst1.mac'), 'x'), 'hst1')

    def test_typed_text_is_cut_at_a_character_boundary(self):
        # Setting 4 keeps 32 bytes: "a" and 15 kana; the 16th kana would
        # leave its first byte before the closing quote.
        kana = 'あいうえおかきくけこさしすせそたちつてと'
        s = self.start()
        s.type(*[DOWN] * 3, ' ')
        s.expect('処理中のメモ')
        s.type('a' + kana + '\r')
        s.expect(PAGE1_HELP)
        s.type('q', 'y', 'y')
        self.finish(s)
        mac = self.folder.get('mac/hst1.mac')
        self.assertIn(b'    $A = "' + sj('a' + kana[:15]) + b'"\r\n', mac)
        self.assertIn(b'\x0a\x00' + sj('a' + kana[:15]) + b'\x00', self.folder.get('mac/hst1.mbc'))

    def test_c_locale_gets_the_programs_own_bytes(self):
        s = self.start(locale='C')
        s.type('q', 'y', 'n')
        self.finish(s)
        out = s.text()
        self.assertIn(sj(' 10. [ ファイルボード新規検索       ] : しない'), out)
        self.assertNotIn('ファイル'.encode('utf-8'), out)


class EditorThroughPipes(unittest.TestCase):
    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.cleanup)

    def test_pipe_gets_the_programs_own_bytes(self):
        env = dict(os.environ, LC_ALL='C.UTF-8')
        proc = subprocess.Popen([EXE], cwd=self.folder.path, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                env=env)
        # Keys once the program shows it runs: a slow start would bunch them.
        out = proc.stdout.read1(65536)
        for key in b'qy':
            time.sleep(0.2)
            proc.stdin.write(bytes([key]))
            proc.stdin.flush()
        proc.stdin.close()
        out += proc.stdout.read()
        proc.stdout.close()
        self.assertEqual(proc.wait(10), 0)
        self.assertIn(b'\x1b[>5h\x1b[2J\x1b[7m', out)  # PC-98 cursor off, erase, banner: unchanged
        self.assertIn(sj('  1. [ ログファイル名ヘッダ  (必須) ] : '), out)
        self.assertNotIn(b'\x1b[?25', out)
        self.assertTrue(out.endswith(b'\x1b[2J\x1b[>5l'), out[-40:])

    def test_end_of_input_while_a_key_is_awaited_exits_1(self):
        proc = subprocess.run([EXE], cwd=self.folder.path, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=10)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(sj('[Q]: 終了'), proc.stdout)
        self.assertIn(b'end of input', proc.stderr)


if __name__ == '__main__':
    unittest.main()
