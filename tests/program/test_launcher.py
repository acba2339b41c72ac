"""Whole-program runs of the launcher writers: command-line regeneration,
the exact bytes of both files, the round trip, and failures that must leave
the old files alone."""
import os
import re
import subprocess
import unittest

from velmir_run import FILE_SIZE_CAUSE, Folder, cause_line, file_size_limit, sj

EXE = os.environ['VELMIR_EXE']

RULE = b';' + b'=' * 33


def lines(*rows):
    return b''.join((r if isinstance(r, bytes) else sj(r)) + b'\r\n' for r in rows)


def host1_source(stamp, codes, list_lines):
    """A launcher as a user keeps it: boards with and without passwords and
    search. The reader ignores the $U to $Z lines; the writer makes them."""
    return lines(
        RULE, '; Velmir.exe version 3.5', '; << hst1.mac >>', b'; Made at ' + stamp, RULE,
        '; // Start of macro //', '#main',
        '    $x = "hst1"',
        '    $y = "D:\\\\ZOR\\\\SEND\\\\"',
        '    $z = "%s"' % codes,
        '    $A = "自動運転中です"',
        '    $B = "また \\"明日\\""',
        '    $C = ""',
        *list_lines,
        '', '    $I = ""', '    $P = ""', '',
        '    $k = ""', '    $L = "MAIL.MBC;NEWS.MBC"', '    $M = ""', '    $J = "TEL"',
        '    macro("Velmir.mbc")', '; // End of macro //',
        '; // Start of brd //',
        ';o$________0001 MAIN     メインボード',
        ';o$secret  0002 CLUB     同好会',
        ';x$________0003 CHAT     雑談',
        ';o$________0004 SOFT     ソフトウェア',
        '; // End of brd //')


HOST1 = host1_source(b'1996/05/03 09:07:05', 'AI OF RM BN FN GN BL EV UL LF YZ ZY', ['    $U = "(ignored)"'])


def host1_mac_expected(stamp):
    # -C drops the one-off jobs BL, EV and UL.
    return host1_source(stamp, 'AI OF RM BN FN GN LF YZ ZY',
                        ['    $U = "0002;secret"', '    $V = ""', '    $W = ""',
                         '    $X = ""', '    $Y = ""', '    $Z = "00010004"'])


def assign(number, value):
    return bytes([0x0A, number]) + value + b'\0'


HEADER = b'\x1f\x1c\x22\x00Zorvanta Macro Binary Code\x00'
CALL = b'\x22Velmir.mbc\x00\x00'

HOST1_MBC = (HEADER + assign(49, b'hst1') + assign(50, b'D:\\ZOR\\SEND\\') +
             assign(51, b'AI OF RM BN FN GN LF YZ ZY') + assign(0, sj('自動運転中です')) +
             assign(1, sj('また "明日"')) + assign(2, b'') + assign(20, b'0002;secret') + assign(21, b'') +
             assign(22, b'') + assign(23, b'') + assign(24, b'') + assign(25, b'00010004') + assign(8, b'') +
             assign(15, b'') + assign(36, b'') + assign(11, b'MAIL.MBC;NEWS.MBC') + assign(12, b'') +
             assign(9, b'TEL') + CALL)

STAMP = re.compile(rb'; Made at (\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)\r\n')

CHECK = sj('原因がどこかにないか調べて下さい.\n')


def plain_abcd(reverse):
    out = HEADER + assign(49, b'abcd') + assign(50, b'') + assign(51, b'YY ZY')
    for n in (0, 1, 2, 20, 21, 22, 23, 24, 25, 8, 15, 36, 11, 12):
        out += assign(n, b'')
    out += assign(9, b'REV' if reverse else b'TEL')
    if reverse:
        out += b'\x02\x1b\x00'
    return out + CALL


class LauncherRun(unittest.TestCase):
    def setUp(self):
        self.folder = Folder().add_terminal_files()
        self.addCleanup(self.folder.cleanup)
        self.dir = self.folder.path
        self.mac = self.folder.p('mac')

    def run_velmir(self, *args, preexec_fn=None):
        return subprocess.run([EXE, *args], cwd=self.dir, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30, preexec_fn=preexec_fn)

    def assert_ends_with(self, out, tail):
        self.assertTrue(out.endswith(tail), '%r\ndoes not end with\n%r' % (out[-400:], tail))

    def test_regeneration_from_the_command_line(self):
        self.folder.put('mac/host1.mac', HOST1)
        r = self.run_velmir('-C', 'host1')
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assert_ends_with(r.stdout, sj(
            '設定内容の読み込み : "mac\\host1.mac" ... Wait\b\b\b\bCompleted\n'
            '設定内容の書き込み : "mac\\hst1.mac" ... Wait\b\b\b\bCompleted\n'
            '設定ファイルの作成 : "mac\\hst1.mbc" ... Wait\b\b\b\bCompleted\n'))
        mac = self.folder.get('mac/hst1.MAC')
        stamp = STAMP.search(mac)
        self.assertIsNotNone(stamp, mac)
        self.assertEqual(mac, host1_mac_expected(stamp.group(1)))
        self.assertEqual(self.folder.get('mac/hst1.MBC'), HOST1_MBC)
        self.assertEqual(sorted(os.listdir(self.mac)), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_round_trip_gives_the_same_files(self):
        self.folder.put('mac/host1.mac', HOST1)
        self.assertEqual(self.run_velmir('-C', 'host1').returncode, 0)
        first_mac, first_mbc = self.folder.get('mac/hst1.MAC'), self.folder.get('mac/hst1.MBC')
        r = self.run_velmir('-c', 'mac\\hst1.mac')
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual(STAMP.sub(b'', self.folder.get('mac/hst1.MAC')), STAMP.sub(b'', first_mac))
        self.assertEqual(self.folder.get('mac/hst1.MBC'), first_mbc)

    def test_the_two_plain_binary_macros(self):
        for reverse, size in ((False, 110), (True, 113)):
            with self.subTest(reverse=reverse):
                j = '    $J = "REV"' if reverse else '    $J = "TEL"'
                self.folder.put('mac/plain.mac', lines('; Velmir.exe version 3.5', '    $x = "abcd"', '    $y = ""', j))
                r = self.run_velmir('/C', 'plain')
                self.assertEqual(r.returncode, 0, r.stdout)
                mbc = self.folder.get('mac/abcd.MBC')
                self.assertEqual(len(mbc), size)
                self.assertEqual(mbc, plain_abcd(reverse))

    def test_new_macro_without_log_header(self):
        r = self.run_velmir('-C')
        self.assertEqual(r.returncode, 1)
        self.assert_ends_with(r.stdout, sj('設定ファイルの作成 : "mac\\.mbc" ... Wait'
                                           '\a設定ファイルを作成出来ません.\n') + CHECK)
        self.assertNotIn(sj('設定内容の書き込み'), r.stdout)
        self.assertEqual(os.listdir(self.mac), [])

    def test_failed_write_keeps_the_old_files(self):
        self.folder.put('mac/host1.mac', HOST1)
        self.folder.put('mac/hst1.MAC', b'old source\r\n')
        self.folder.put('mac/hst1.MBC', b'old binary')
        # Big enough for the configuration files' reads, too small for the .MAC.
        r = self.run_velmir('-C', 'host1', preexec_fn=file_size_limit(600))
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assert_ends_with(r.stdout, sj('設定内容の書き込み : "mac\\hst1.mac" ... Wait\b\b\b\bError\n'
                                           '\a設定結果を書き込めません.\n') + CHECK
                              + cause_line(b'mac\\hst1.mac', FILE_SIZE_CAUSE))
        self.assertNotIn(sj('設定ファイルの作成'), r.stdout)
        self.assertEqual(self.folder.get('mac/hst1.MAC'), b'old source\r\n')
        self.assertEqual(self.folder.get('mac/hst1.MBC'), b'old binary')
        self.assertEqual(sorted(os.listdir(self.mac)), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_read_only_macro_folder(self):
        if os.geteuid() == 0:
            self.skipTest('running as root: a read-only folder does not stop root from writing')
        self.folder.put('mac/host1.mac', HOST1)
        self.folder.put('mac/hst1.MAC', b'old source\r\n')
        os.chmod(self.mac, 0o555)
        self.addCleanup(os.chmod, self.mac, 0o755)
        r = self.run_velmir('-C', 'host1')
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assert_ends_with(r.stdout, sj('\a設定結果を書き込めません.\n') + CHECK)
        self.assertEqual(self.folder.get('mac/hst1.MAC'), b'old source\r\n')
        self.assertEqual(sorted(os.listdir(self.mac)), ['host1.mac', 'hst1.MAC'])

    def test_binary_macro_over_1024_bytes(self):
        # Long texts, nine external macros and many searched boards.
        boards = [';o$pass%04d%04d BOARD    title' % (n, n) for n in range(1, 41)]
        boards += [';o$________%04d OPEN     title' % n for n in range(41, 61)]
        big = lines('; Velmir.exe version 3.5', '    $x = "big"', '    $y = "' + 'y' * 67 + '"',
                    '    $A = "' + 'a' * 32 + '"', '    $B = "' + 'b' * 32 + '"', '    $C = "' + 'c' * 79 + '"',
                    '    $L = "' + ';'.join(['MACRO%03d.MBC' % n for n in range(9)]) + '"',
                    '; // Start of brd //', *boards, '; // End of brd //')
        self.folder.put('mac/many.mac', big)
        self.folder.put('mac/big.MAC', b'old source\r\n')
        self.folder.put('mac/big.MBC', b'old binary')
        r = self.run_velmir('-C', 'many')
        self.assertEqual(r.returncode, 1, r.stdout)
        # Checked before either file is written: the pair stays in step.
        self.assert_ends_with(r.stdout, sj('設定内容の読み込み : "mac\\many.mac" ... Wait\b\b\b\bCompleted\n'
                                           '設定ファイルの作成 : "mac\\big.mbc" ... Wait\b\b\b\bError\n'
                                           '\aバイナリマクロが 1024 バイトを超えるため作成出来ません.\n') + CHECK)
        self.assertNotIn(sj('設定内容の書き込み'), r.stdout)
        self.assertEqual(self.folder.get('mac/big.MAC'), b'old source\r\n')
        self.assertEqual(self.folder.get('mac/big.MBC'), b'old binary')
        self.assertEqual(sorted(os.listdir(self.mac)), ['big.MAC', 'big.MBC', 'many.mac'])

    def test_no_value_ends_in_half_a_character(self):
        # Fields read from a file are cut by bytes; the writers drop a lead
        # byte left at the end, so that it cannot pair with the quote or ";".
        kana = sj('あいうえおかきくけこさしすせそたちつてと')
        self.folder.put('mac/cut.mac', lines('; Velmir.exe version 3.5', '    $x = "ct"',
                                      b'    $A = "a' + kana + b'"',
                                      b'    $L = "ABCDEFGHIJK' + sj('モ') + b';TWO.MBC;ABCDEFGHIJK' + sj('モ') + b'"',
                                      '; // Start of brd //',
                                      b';o$________#001 NAME     ' + b't' * 31 + sj('モ'),
                                      '; // End of brd //'))
        r = self.run_velmir('-C', 'cut')
        self.assertEqual(r.returncode, 0, r.stdout)
        mac = self.folder.get('mac/ct.MAC')
        self.assertIn(b'    $A = "a' + kana[:30] + b'"\r\n', mac)
        self.assertIn(b'    $L = "TWO.MBC;ABCDEFGHIJK"\r\n', mac)
        self.assertIn(b';o$________#001 NAME     ' + b't' * 31 + b'\r\n', mac)
        mbc = self.folder.get('mac/ct.MBC')
        self.assertIn(assign(0, b'a' + kana[:30]), mbc)
        self.assertIn(assign(11, b'TWO.MBC;ABCDEFGHIJK'), mbc)

    def test_log_header_that_no_dos_file_can_carry(self):
        for header in (b'a?', b'*', b'a.b', b'a\x01', b'<|>', b'ab\x82'):
            with self.subTest(header=header):
                self.folder.put('mac/odd.mac', lines('; Velmir.exe version 3.5', b'    $x = "' + header + b'"'))
                r = self.run_velmir('-C', 'odd')
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assert_ends_with(r.stdout, sj('設定内容の読み込み : "mac\\odd.mac" ... Wait\b\b\b\bCompleted\n'
                                                   '\a設定結果を書き込めません.\n') + CHECK)
                self.assertEqual(os.listdir(self.mac), ['odd.mac'])

    def test_boards_left_out_of_the_password_lists_are_counted(self):
        # 60 searched boards with 8-byte passwords: 18 fit in each list.
        boards = [';o$pw%06d#%03d NAME     title' % (n, n) for n in range(1, 61)]
        for count, left_out in ((60, 6), (55, 1)):
            with self.subTest(boards=count):
                self.folder.put('mac/many.mac', lines('; Velmir.exe version 3.5', '    $x = "lot"',
                                               '; // Start of brd //', *boards[:count], '; // End of brd //'))
                r = self.run_velmir('-C', 'many')
                self.assertEqual(r.returncode, 0, r.stdout)
                self.assert_ends_with(r.stdout, sj('設定ファイルの作成 : "mac\\lot.mbc" ... Wait\b\b\b\bCompleted\n'
                                                   'パスワード設定ボードのうち %d 件はリストに入りきらないため省きました.\n'
                                                   % left_out))
                mac = self.folder.get('mac/lot.MAC')
                self.assertNotIn(b'#055;', mac)
                self.assertEqual(mac.count(b';o$pw'), count)  # the board block keeps them all
        # Without such boards, no such line.
        self.folder.put('mac/many.mac', lines('; Velmir.exe version 3.5', '    $x = "lot"',
                                       '; // Start of brd //', *boards[:54], '; // End of brd //'))
        r = self.run_velmir('-C', 'many')
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotIn(sj('パスワード設定ボード'), r.stdout)


if __name__ == '__main__':
    unittest.main()
