"""The pages as a UTF-8 terminal shows them: readable Japanese labels in
columns 1 to 40 and the values from column 41, checked on a tmux pane. tmux
draws the characters of ambiguous width (arrows, Greek, box drawing ...)
one column wide: each gets a blank, so that the columns to its right are
those of the DOS screen."""
import itertools
import os
import re
import shutil
import subprocess
import time
import unicodedata
import unittest

from editor_session import EXE, Folder, host1_source
from velmir_run import WINDOWS

KEY_GAP = 0.1

PAGE1 = [
    ('  1. [ ログファイル名ヘッダ  (必須) ] : ', 'hst1'),
    ('  2. [ テキストディレクトリ  (必須) ] : ', 'send\\'),
    ('  3. [ 転送処理ファイル名           ] : ', '自動判別'),
    ('  4. [ 処理中のメモの内容           ] : ', '自動運転中です'),
    ('  5. [ 処理後のメモの内容           ] : ', '終了'),
    ('  6. [ メール自動受信               ] : ', 'しない'),
    ('  7. [ メール受信後削除             ] : ', 'しない'),
    ('  8. [ メッセージボード未読処理     ] : ', 'しない'),
    ('  9. [ メッセージボード毎未読処理   ] : ', 'しない'),
    (' 10. [ ファイルボード新規検索       ] : ', 'する'),
    (' 11. [ 伝言板記録処理               ] : ', 'しない'),
    (' 12. [ アクセスログを記録           ] : ', 'しない'),
    (' 13. [ オートログイン               ] : ', 'しない'),
    (' 14. [ オートログオフ               ] : ', 'しない'),
    (' 15. [ ログオフ待機時のログクローズ ] : ', 'しない'),
    (' 16. [ ホストの環境設定             ] : ', 'しない'),
    (' 17. [ ボードリストの作成・更新     ] : ', 'しない'),
    (' 18. [ ユーザーリストの記録         ] : ', 'しない'),
]


def columns(text):
    return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in text)


def split_at_column(row, column):
    """The part of a pane row before the given display column and the rest."""
    width = 0
    for i, c in enumerate(row):
        if width >= column - 1:
            return row[:i], row[i:]
        width += columns(c)
    return row, ''


SERVERS = itertools.count()


class PaneTest(unittest.TestCase):
    """A tmux server of its own, a folder with the configuration files."""

    def setUp(self):
        self.folder = Folder()
        self.addCleanup(self.folder.cleanup)
        self.folder.put('mac/host1.mac', host1_source(codes='FN YY ZY'))
        # A server of each test's own: one that is still going away after
        # the last test must not take the next one's session.
        self.socket = 'velmir-test-%d-%d' % (os.getpid(), next(SERVERS))
        self.addCleanup(self.tmux, 'kill-server')

    def tmux(self, *args):
        return subprocess.run(['tmux', '-L', self.socket, '-f', '/dev/null', *args], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode('utf-8', 'replace')

    def pane(self, *flags):
        return self.tmux('capture-pane', '-p', *flags, '-t', 'editor').split('\n')

    def wait_for(self, text):
        deadline = time.monotonic() + (30 if WINDOWS else 10)
        while time.monotonic() < deadline:
            if any(text in row for row in self.pane()):
                return
            time.sleep(0.05)
        self.fail('%r not on the pane:\n%s' % (text, '\n'.join(self.pane())))

    def wait_for_row(self, n, text):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            row = self.pane()[n]
            if text in row:
                return row
            time.sleep(0.05)
        self.fail('%r not on row %d:\n%s' % (text, n + 1, '\n'.join(self.pane())))


@unittest.skipIf(shutil.which('tmux') is None, 'tmux is not installed')
class TmuxPane(PaneTest):
    def start(self):
        command = 'cd %s && exec env LC_ALL=C.UTF-8 %s host1' % (self.folder.path, EXE)
        self.tmux('new-session', '-d', '-s', 'editor', '-x', '80', '-y', '25', command)
        self.wait_for('[Q]: 終了')

    def test_page1_is_readable_and_aligned(self):
        self.start()
        rows = self.pane()
        self.assertEqual(rows[0].rstrip(), ' ' * 14 + 'Velmir utility  version 3.5')
        self.assertEqual(rows[1].strip(), '')
        for n, (label, value) in enumerate(PAGE1):
            row = rows[2 + n]
            before, after = split_at_column(row, 41)
            self.assertEqual(before, label, 'row %d' % (3 + n))
            self.assertEqual(columns(before), 40)
            self.assertEqual(after.rstrip(' \u3000'), value, 'row %d' % (3 + n))
        self.assertEqual(rows[21].rstrip(), '        [↑ ][↓ ][8][2]: 移動  [← ][→ ][4][6]: ページ切替')
        self.assertEqual(rows[22].rstrip(), '        [RET][SPACE]: 変更  [Q]: 終了')
        # Row 1 is one reverse bar; the cursor's cell is highlighted.
        styled = self.pane('-e')
        self.assertTrue(styled[0].startswith('\x1b[7m'), repr(styled[0][:20]))
        # Reverse video in the pane's own colours, readable on a light
        # background too: no white.
        self.assertIn('\x1b[7m' + 'hst1', styled[2])
        self.assertNotIn('37m', ''.join(styled))
        self.quit_without_saving()

    @unittest.skipIf(WINDOWS, "wine's console keeps its size when the pane under it is resized")
    def test_a_pane_made_too_small_shows_why_and_keeps_the_keys(self):
        self.start()
        self.tmux('resize-window', '-t', 'editor', '-x', '60', '-y', '20')
        self.wait_for('80x25')
        self.assertFalse(any('ログファイル名ヘッダ' in row for row in self.pane()))
        # Typed while too small: taken once the page is back.
        for key in ['Down'] * 9 + ['Enter']:
            self.tmux('send-keys', '-t', 'editor', key)
        time.sleep(0.3)
        self.assertFalse(any('ログファイル名ヘッダ' in row for row in self.pane()))
        self.tmux('resize-window', '-t', 'editor', '-x', '80', '-y', '25')
        self.wait_for(' 10. [ ファイルボード新規検索       ] : しない')
        self.assertEqual(self.pane()[0].rstrip(), ' ' * 14 + 'Velmir utility  version 3.5')
        self.assertFalse(any('80x25' in row for row in self.pane()))
        self.quit_without_saving()

    def quit_without_saving(self):
        """Ends the program by its keys: a wine program killed with its pane
        can keep the next one from starting for a while."""
        for key, question in (('q', '設定を終了しますか？'), ('y', '設定結果を保存しますか？'), ('n', None)):
            self.tmux('send-keys', '-t', 'editor', key)
            if question:
                self.wait_for(question)
        self.wait_for_end()

    def wait_for_end(self):
        deadline = time.monotonic() + 15
        while self.tmux('list-sessions') and time.monotonic() < deadline:
            time.sleep(0.1)

    def session_saves(self, exe, folder):
        """A move, setting 10 switched off, quit and save, typed on a pane;
        the two files written."""
        command = 'cd %s && exec env LC_ALL=C.UTF-8 %s host1' % (folder.path, exe)
        self.tmux('new-session', '-d', '-s', 'editor', '-x', '80', '-y', '25', command)
        self.wait_for('[Q]: 終了')
        time.sleep(KEY_GAP)  # the page is drawn before the keys are taken
        for _ in range(9):
            self.tmux('send-keys', '-t', 'editor', 'Down')
            time.sleep(KEY_GAP)
        self.tmux('send-keys', '-t', 'editor', 'Enter')
        if WINDOWS:
            # Wine's console puts a cell redrawn after double-width text on
            # the next row of the terminal (the program's output is right:
            # the files below are the Linux build's): no row to look for.
            time.sleep(KEY_GAP)
        else:
            self.wait_for(' 10. [ ファイルボード新規検索       ] : しない')
        for key, question in (('q', '設定を終了しますか？'), ('y', '設定結果を保存しますか？'), ('y', None)):
            self.tmux('send-keys', '-t', 'editor', key)
            if question:
                self.wait_for(question)
        self.wait_for_end()
        return folder.get('mac/hst1.mac'), folder.get('mac/hst1.mbc')

    def test_session_saves_what_the_reference_build_saves(self):
        mac, mbc = self.session_saves(EXE, self.folder)
        self.assertIsNotNone(mac, 'nothing was saved')
        self.assertIn(b'$z = "YY ZY"', mac)
        reference = os.environ.get('VELMIR_REFERENCE_EXE')
        if not reference:
            return
        other = Folder()
        self.addCleanup(other.cleanup)
        other.put('mac/host1.mac', host1_source(codes='FN YY ZY'))
        ref_mac, ref_mbc = self.session_saves(reference, other)
        # Alike but for the time of making.
        made = re.compile(rb'^; Made at .*$', re.M)
        self.assertEqual(made.sub(b'', mac), made.sub(b'', ref_mac))
        self.assertEqual(mbc, ref_mbc)

    @unittest.skipIf(WINDOWS, "wine's console takes some of these characters for wider than the terminal under "
                              "it draws them, and runs the row past the pane's edge")
    def test_a_board_row_with_ambiguous_characters_keeps_its_columns_when_toggled(self):
        # From § (the first ambiguous character cp932 holds) to ♯ (the last),
        # with wide ones (漢 ＼ 〒) and a half-width kana between them.
        title = '★メイン→Ω┃①§※ｱ漢＼♯〒'
        shown = '★ メイン→ Ω ┃ ① § ※ ｱ漢＼♯ 〒'
        self.folder.put('mac/host1.mac', host1_source(boards=(
            ';o$________0001 MAIN     ' + title, ';x$________0003 CHAT     雑談')))
        self.start()
        self.tmux('send-keys', '-t', 'editor', 'Left')  # the board list
        self.wait_for('[P]: パスワード設定')
        for cell in ('検索する　 ( )', '検索しない ( )', '検索する　 ( )'):
            row = self.wait_for_row(2, cell)
            before, after = split_at_column(row, 48)
            self.assertEqual(before.rstrip(), ' 0001 MAIN     ' + shown)
            self.assertEqual(after.rstrip(' \u3000'), ' : ' + cell.rstrip(' \u3000'))
            self.assertEqual(self.pane()[3].rstrip(), ' 0003 CHAT     雑談' + ' ' * 28 + ' : 検索しない ( )')
            self.tmux('send-keys', '-t', 'editor', 'Enter')


@unittest.skipIf(shutil.which('tmux') is None or shutil.which('bash') is None, 'tmux or bash is not installed')
@unittest.skipIf(WINDOWS, "a POSIX shell's job control (Ctrl-Z, fg), which a Windows console has not")
class ShellScreen(PaneTest):
    """The editor run from an interactive shell in a pane: stopped with Ctrl-Z
    and brought back with fg, a paste into a prompt, then a save."""

    def test_shell_lines_survive_and_the_reports_follow_them(self):
        self.tmux('new-session', '-d', '-s', 'editor', '-x', '80', '-y', '25',
                  'env PS1="$ " LC_ALL=C.UTF-8 TERM=screen bash --norc --noprofile -i')
        self.wait_for('$')
        self.tmux('send-keys', '-t', 'editor', '-l', 'printf "shell line one\\n"')
        self.tmux('send-keys', '-t', 'editor', 'Enter')
        self.tmux('send-keys', '-t', 'editor', '-l', 'cd %s && %s host1' % (self.folder.path, EXE))
        self.tmux('send-keys', '-t', 'editor', 'Enter')
        self.wait_for('[Q]: 終了')
        self.tmux('send-keys', '-t', 'editor', 'C-z')
        self.wait_for('Stopped')
        self.assertTrue(any('shell line one' in row for row in self.pane()))
        self.tmux('send-keys', '-t', 'editor', '-l', 'fg')
        self.tmux('send-keys', '-t', 'editor', 'Enter')
        self.wait_for('[Q]: 終了')
        rows = self.pane()
        self.assertEqual(rows[0].rstrip(), ' ' * 14 + 'Velmir utility  version 3.5')
        self.assertEqual(split_at_column(rows[2], 41), PAGE1[0])
        # A paste of 300 characters at setting 4 (32 bytes) stays in its row.
        for key in ('Down', 'Down', 'Down', 'Space'):
            self.tmux('send-keys', '-t', 'editor', key)
            time.sleep(0.1)
        self.wait_for('処理中のメモ')
        self.tmux('send-keys', '-t', 'editor', '-l', 'p' * 300)
        self.wait_for('入力 >' + 'p' * 32)
        time.sleep(0.3)
        rows = self.pane()
        self.assertEqual(rows[0].rstrip(), ' ' * 14 + 'Velmir utility  version 3.5')
        self.assertEqual(rows[22].rstrip(), '    入力 >' + 'p' * 32)
        self.assertEqual(rows[23].strip(), '')
        self.assertEqual(split_at_column(rows[2], 41), PAGE1[0])
        for key in ('Enter', 'q', 'y', 'y'):
            self.tmux('send-keys', '-t', 'editor', key)
            time.sleep(0.15)
        self.wait_for('設定ファイルの作成')
        time.sleep(0.3)
        rows = [row.rstrip() for row in self.pane()]
        text = '\n'.join(rows)
        self.assertNotIn('ログファイル名ヘッダ', text)  # the page went with the alternate screen
        first = text.find('shell line one')
        self.assertGreaterEqual(first, 0, text)
        self.assertLess(first, text.find('Velmir utility'), text)
        self.assertLess(text.find('Stopped'), text.find('設定内容の書き込み'), text)


if __name__ == '__main__':
    unittest.main()
