"""Hostile input through the executable: every file the program reads, made
of bytes no terminal or editor would write. Each case must end the
documented way (or with a clear message) within a bounded time and without a
sanitizer report."""
import os
import unittest

from velmir_run import CFG_35, ProgramTest, run, sj

NO_PATH = {'PATH': '/nonexistent-velmir-path'}
QUESTIONNAIRE = sj('VELMIR.CFG 作成のため、次の質問にお答え下さい.')
PC98_ANSWERS = [b'1', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1b[B']
COMPLETED = b'" ... Wait\b\b\b\bCompleted\n'
# Bytes of every value, with line ends and 1Ah among them.
GARBAGE = bytes((i * 167 + 13) % 256 for i in range(64 * 1024))
BIG_LINE = b'x' * (10 * 1024 * 1024)
TIMEOUT = 60


def settings_file(*lines):
    return b''.join(line + b'\r\n' for line in (b'; Velmir.exe version 3.5', b'#main', b'    $x = "abcd"') + lines)


def board_line(number):
    return b';x$________#%03d NAME%04d Title of board %d' % (number, number, number)


def capture_log(boards):
    rows = [b'No.  Name     Board title', b'---- -------- --------------------------------']
    rows += [b'#%03d name%04d board %d' % (n, n, n) for n in range(1, boards + 1)]
    rows.append(sj('BOARD NEWS :検索が終了しました。'))
    return b''.join(r + b'\r\n' for r in rows)


# Configuration files: (name, VELMIR.CFG, ZOR.CFG, questionnaire expected).
# A VELMIR.CFG whose version line is not read brings up the questionnaire;
# ZOR.CFG only has to be read to its end.
CONFIG_CASES = [
    ('garbage after the version', CFG_35 + GARBAGE, GARBAGE, False),
    ('garbage only', GARBAGE, GARBAGE, True),
    ('NUL bytes', b'\0\0\0\r\n; Velmir.exe version 3.5\0\r\nmachine\0DOS/V\r\n',
     b'senddirectory \0\0\r\nmacrodirectory a\0b\r\n\0', True),
    ('NUL after the version line', CFG_35 + b'\0' * 1000, b'\0' * 1000, False),
    ('a 10 MB line before the version', BIG_LINE + b'\r\n' + CFG_35, BIG_LINE, False),
    ('a 10 MB line without an end', CFG_35 + BIG_LINE, b'senddirectory ' + BIG_LINE, False),
    ('1Ah before the version line', b'\x1a' + CFG_35, b'\x1asenddirectory a', True),
    ('1Ah in the middle', CFG_35[:30] + b'\x1a' + CFG_35[30:], b'senddirectory a\r\n\x1amacro', False),
    ('CR-only line ends', CFG_35.replace(b'\r\n', b'\r'), b'senddirectory a\rmacrodirectory b\r', False),
    ('LF-only line ends', CFG_35.replace(b'\r\n', b'\n'), b'senddirectory a\nmacrodirectory b\n', False),
    ('line ends split across the 64 KB read', b';' * 65535 + b'\r\n' + CFG_35, b';' * 65535 + b'\r\n', False),
    ('a VELMIR.CFG of 1 MB', (b'; comment line\r\n' * 65536) + CFG_35, b'; comment\r\n' * 65536, False),
]


class HostileConfig(ProgramTest):
    def test_configuration_files(self):
        # The settings file is named with its folder, so that whatever the
        # ZOR.CFG says about the macro directory, it is found.
        shown = {name: os.path.realpath(self.dir.p(name.lower())).lower().encode()
                 for name in ('VELMIR.CFG', 'ZOR.CFG')}
        for name, tool_cfg, zor_cfg, asks in CONFIG_CASES:
            with self.subTest(name):
                for entry in os.listdir(self.dir.path):
                    os.unlink(self.dir.p(entry))
                self.dir.put('VELMIR.CFG', tool_cfg)
                self.dir.put('ZOR.CFG', zor_cfg)
                self.dir.put('host.mac', settings_file())
                code, out, err = run(['-C', './host.mac'], self.dir.path, keys=PC98_ANSWERS if asks else (),
                                     env=NO_PATH, timeout=TIMEOUT)
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, 0, out[-300:])
                self.assertEqual(QUESTIONNAIRE in out, asks, out[-300:])
                self.assertIn(sj('VELMIR.CFG の読み込み : "') + shown['VELMIR.CFG'] + COMPLETED, out)
                self.assertIn(sj('ZOR.CFG の読み込み : "') + shown['ZOR.CFG'] + COMPLETED, out)


def macro_source_reader_present(folder):
    """True once `velmir -C` with a settings file writes the .MAC it names."""
    folder.put('VELMIR.CFG', CFG_35)
    folder.put('probe.mac', settings_file())
    run(['-C', 'probe.mac'], folder.path, env=NO_PATH)
    present = any(name.lower() == 'abcd.mac' for name in os.listdir(folder.path))
    for name in os.listdir(folder.path):
        os.unlink(folder.p(name))
    return present


def board_import_present(folder):
    """True once option -L reads the capture log it names."""
    folder.put('VELMIR.CFG', CFG_35)
    folder.put('cap.log', capture_log(1))
    _code, out, _err = run(['-C', '-Lcap.log'], folder.path, env=NO_PATH)
    for name in os.listdir(folder.path):
        os.unlink(folder.p(name))
    return sj('ログ内容の読み込み') in out


def value_line(source, key):
    """The value of the first line that sets `key` (b'$L'), or None."""
    for line in source.split(b'\r\n'):
        if line.startswith(b'    ' + key + b' = "'):
            return line[len(key) + 8:-1]
    return None


def board_lines(source):
    return [line for line in source.split(b'\r\n') if line.startswith((b';o$', b';x$'))]


# Settings files: (name, bytes, what the .MAC written back must show). The
# reader must end, neither writing past its tables nor hanging.
SETTINGS_CASES = [
    # A 00h would end the value early in the compiled macro: it is dropped.
    ('NUL bytes', settings_file(b'    $A = "a\0b"', b'\0' * 300),
     lambda mac: value_line(mac, b'$A') == b'ab'),
    ('a 10 MB line', settings_file(BIG_LINE, b'    $A = "after"'),
     lambda mac: value_line(mac, b'$A') == b'after'),
    ('a 10 MB value line', settings_file(b'    $C = "' + BIG_LINE + b'"'),
     lambda mac: value_line(mac, b'$C') == b''),
    ('1Ah in the middle', settings_file(b'    $A = "kept"', b'\x1a    $A = "gone"'),
     lambda mac: value_line(mac, b'$A') == b'kept'),
    ('CR-only line ends', settings_file(b'    $A = "memo"').replace(b'\r\n', b'\r'),
     lambda mac: value_line(mac, b'$A') == b'memo'),
    ('LF-only line ends', settings_file(b'    $A = "memo"').replace(b'\r\n', b'\n'),
     lambda mac: value_line(mac, b'$A') == b'memo'),
    ('300 board lines', settings_file(b'; // Start of brd //', *[board_line(n) for n in range(1, 301)],
                                      b'; // End of brd //'),
     lambda mac: board_lines(mac) == [board_line(n) for n in range(1, 101)]),
    ('$L with 20 pieces', settings_file(b'    $L = "' + b';'.join(b'M%02d.MBC' % n for n in range(20)) + b'"'),
     lambda mac: value_line(mac, b'$L') == b';'.join(b'M%02d.MBC' % n for n in range(9))),
    ('$L with long pieces', settings_file(b'    $L = "' + b'A' * 40 + b';' + b'B' * 13 + b';;' + b'C' * 200 + b'"'),
     lambda mac: all(len(p) <= 12 for p in value_line(mac, b'$L').split(b';'))),
    ('$L of semicolons', settings_file(b'    $L = "' + b';' * 240 + b'"'),
     lambda mac: value_line(mac, b'$L') == b';' * 8),
]


class HostileSettings(ProgramTest):
    def setUp(self):
        super().setUp()
        if not macro_source_reader_present(self.dir):
            self.skipTest('velmir -C with a settings file writes no .MAC yet: the macro source reader '
                          'and writer are not in this build')

    def test_settings_files(self):
        for name, data, check in SETTINGS_CASES:
            with self.subTest(name):
                for entry in os.listdir(self.dir.path):
                    os.unlink(self.dir.p(entry))
                self.dir.put('VELMIR.CFG', CFG_35)
                self.dir.put('host.mac', data)
                code, out, err = run(['-C', 'host.mac'], self.dir.path, env=NO_PATH, timeout=TIMEOUT)
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, 0, out[-300:])
                mac = self.dir.get('abcd.MAC')
                self.assertTrue(check(mac), mac[:2000])

    def test_garbage_is_not_a_settings_file(self):
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('host.mac', GARBAGE.replace(b'; Velmir', b'xxxxxxxx'))
        code, out, err = run(['-C', 'host.mac'], self.dir.path, env=NO_PATH, timeout=TIMEOUT)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 1)
        self.assertTrue(out.endswith(sj('\b\b\b\bError\n\a設定ファイルではありません.\n')), out[-300:])


# Capture logs: (name, bytes, exit code, text the console ends with).
TOO_MANY = sj('\b\b\b\bError\n\aボード数が多すぎます.\n')
NO_BOARDS = sj('\b\b\b\bError\n\aログにボードリストがありません.\n')
LOG_CASES = [
    ('binary garbage', GARBAGE, 1, NO_BOARDS),
    ('NUL bytes', capture_log(3).replace(b'board', b'bo\0rd'), 0, b'\b\b\b\bCompleted\n'),
    ('a 10 MB line', capture_log(3) + BIG_LINE, 0, b'\b\b\b\bCompleted\n'),
    ('a 10 MB board line', capture_log(3).replace(b'board 2', b'board 2' + BIG_LINE), 0, b'\b\b\b\bCompleted\n'),
    ('1Ah in the middle', capture_log(3).replace(b'#002', b'\x1a#002'), 0, b'\b\b\b\bCompleted\n'),
    ('CR-only line ends', capture_log(3).replace(b'\r\n', b'\r'), 0, b'\b\b\b\bCompleted\n'),
    ('LF-only line ends', capture_log(3).replace(b'\r\n', b'\n'), 0, b'\b\b\b\bCompleted\n'),
    ('150 new boards', capture_log(150), 1, TOO_MANY),
    # The sequences eat the board lines: a log without one is refused.
    ('escape sequences everywhere', capture_log(5).replace(b'#', b'\x1b[7m#\x1b[').replace(b'\r\n', b'\x1b[2J\r\n'),
     1, NO_BOARDS),
]


class HostileCaptureLog(ProgramTest):
    def setUp(self):
        super().setUp()
        if not board_import_present(self.dir):
            self.skipTest('option -L reads no capture log yet: the board list import is not in this build')

    def test_capture_logs(self):
        for name, data, expected_code, ending in LOG_CASES:
            with self.subTest(name):
                self.dir.put('VELMIR.CFG', CFG_35)
                self.dir.put('cap.log', data)
                self.dir.put('host.mac', settings_file())
                code, out, err = run(['-C', './host.mac', '-Lcap.log'], self.dir.path, env=NO_PATH,
                                     timeout=TIMEOUT)
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, expected_code, out[-300:])
                log_line = sj('ログ内容の読み込み : "cap.log" ... Wait')
                self.assertIn(log_line + ending, out)


if __name__ == '__main__':
    unittest.main()
