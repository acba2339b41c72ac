"""Check mode (-V) and the pair a save leaves: the compiled macro compared
with what its source compiles to, nothing written; two saves at once never
mixed; a closed console never leaves a temporary or stops a save."""
import fcntl
import os
import subprocess
import time
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, ZOR_CFG, ProgramTest, run, sj

SOURCE = (b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "abcd"\r\n    $A = "memo"\r\n    $I = "myid"\r\n'
          b'    $P = "secret"\r\n    $z = "AI BN"\r\n')
IN_STEP, OUT_OF_STEP, MISSING = sj('... 一致\n'), sj('... 不一致\n'), sj('... ありません\n')


def checked_line(source, result):
    return sj('照合 : "') + source + sj('" → "mac\\abcd.mbc" ') + result


class CheckMode(ProgramTest):
    def setUp(self):
        super().setUp()
        self.dir.add_terminal_files()
        self.dir.put('mac/host1.mac', SOURCE)
        self.env = {'PATH': self.dir.p('none')}

    def velmir(self, *args):
        return run(list(args), self.dir.path, env=self.env)

    def save(self, name='host1'):
        code, out, err = self.velmir('-C', name)
        self.assertEqual(code, 0, out + err)

    def test_fresh_pair_edited_source_and_missing_binary(self):
        board = b'; // Start of brd //\r\n;o$brdpass 0001 board\r\n; // End of brd //\r\n'
        self.dir.put('mac/host1.mac', SOURCE + board)
        self.save()
        before = self.dir.listing('mac')
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 0, out)
        self.assertIn(checked_line(b'mac\\host1.mac', IN_STEP), out)

        # A hand-edited source: the variables that differ, passwords masked,
        # with the value on disk first.
        self.dir.put('mac/host1.mac', SOURCE.replace(b'"myid"', b'"other"').replace(b'"secret"', b'"guess"')
                     + board.replace(b'brdpass ', b'newpass '))
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(checked_line(b'mac\\host1.mac', OUT_OF_STEP), out)
        self.assertIn(b'    $I : .mbc "myid"  .mac "other"\n', out)
        self.assertIn(b'    $P : .mbc "******"  .mac "*****"\n', out)
        self.assertRegex(out, rb'\n    \$U : \.mbc "0001;\*{7}"  \.mac "0001;\*{7}"\n')
        for password in (b'secret', b'guess', b'brdpass', b'newpass'):
            self.assertNotIn(password, out)
        self.assertNotIn(b'$A', out)

        os.unlink(self.dir.find('mac/abcd.mbc'))
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(checked_line(b'mac\\host1.mac', MISSING), out)
        # Nothing was written by any check.
        self.assertEqual(self.dir.listing('mac'), [n for n in before if n != 'abcd.MBC'])

    def test_passwords_in_every_board_list_on_disk_are_masked(self):
        # A compiled macro whose second and third password lists hold
        # entries its source does not (made by another program, or by hand).
        self.save()
        mbc = self.dir.find('mac/abcd.mbc')
        with open(mbc, 'rb') as f:
            image = f.read()
        for number, value in ((21, b'0002;vhidden'), (22, b'0003;whidden 0004;wsecond')):
            empty = bytes([0x0A, number, 0])
            self.assertIn(empty, image)
            image = image.replace(empty, bytes([0x0A, number]) + value + b'\0', 1)
        with open(mbc, 'wb') as f:
            f.write(image)
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(b'    $V : .mbc "0002;*******"  .mac ""\n', out)
        self.assertIn(b'    $W : .mbc "0003;******* 0004;*******"  .mac ""\n', out)
        self.assertNotIn(b'hidden', out)

    def test_a_variable_missing_on_disk_differs_from_an_empty_one(self):
        self.save()
        mbc = self.dir.find('mac/abcd.mbc')
        with open(mbc, 'rb') as f:
            image = f.read()
        self.assertIn(b'\x0a\x16\x00', image)
        with open(mbc, 'wb') as f:
            f.write(image.replace(b'\x0a\x16\x00', b'', 1))
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(checked_line(b'mac\\host1.mac', OUT_OF_STEP) + sj('    $W : .mbc (なし)  .mac ""\n'), out)
        self.assertNotIn(sj('変数以外のレコード'), out)

    def test_missing_source_and_no_tool_configuration(self):
        # A missing VELMIR.CFG means the defaults: no questionnaire, no file.
        os.unlink(self.dir.p('VELMIR.CFG'))
        code, out, _ = self.velmir('-V', 'nosuch')
        self.assertEqual(code, 1, out)
        self.assertIn(sj('照合 : "mac\\nosuch.mac" ... 読み込めません\n'), out)
        self.assertFalse(self.dir.exists('VELMIR.CFG'))
        self.assertNotIn(sj('VELMIR.CFG が見つかりませんでした.'), out)

    def test_settings_the_command_line_drops_are_taken_as_written(self):
        # -C drops the one-off jobs (settings 16 to 18): its .MBC is out of
        # step with the source as the editor reads it.
        self.dir.put('mac/host1.mac', SOURCE.replace(b'"AI BN"', b'"AI BN EV BL UL"'))
        self.save()
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 1, out)
        self.assertRegex(out, rb'\n    \$z : \.mbc "[A-Z ]*"  \.mac "[A-Z ]*(EV|BL|UL)[A-Z ]*"\n')

    def test_lines_the_reader_passes_over_or_cuts(self):
        self.dir.put('mac/host1.mac', SOURCE + b'    $Q = "typo"\r\n    $M = "0123456789abcdef"\r\n'
                     + b'    $k = "' + b'x' * 300 + b'"\r\n' + b'    $I = "abcdefg' + sj('あ') + b'"\r\n')
        self.save()
        code, out, _ = self.velmir('-V', 'host1')
        self.assertEqual(code, 0, out)
        self.assertIn(sj('    8 行目 : この変数はランチャーにないため読み飛ばされます : $Q\n'), out)
        self.assertIn(sj('    9 行目 : 値が長すぎるため切り詰められます : $M\n'), out)
        self.assertIn(sj('    10 行目 : 255 バイトを超える部分は読まれません.\n'), out)
        self.assertIn(sj('    11 行目 : 切り詰めで全角文字が半分になります : $I\n'), out)

    def test_a_launchers_own_text_folder_stays_with_it_in_a_folder_check(self):
        # a.mac names a text folder of its own; b.mac, checked after it,
        # takes ZOR.CFG's as its save did.
        self.dir.put('mac/a.mac', SOURCE.replace(b'"abcd"', b'"aaaa"') + b'    $y = "other\\"\r\n')
        self.dir.put('mac/b.mac', SOURCE.replace(b'"abcd"', b'"bbbb"'))
        self.save('a')
        self.save('b')
        os.unlink(self.dir.p('mac/host1.mac'))
        code, out, _ = self.velmir('-V')
        self.assertEqual(code, 0, out)
        self.assertIn(sj('照合 : "mac\\b.mac" → "mac\\bbbb.mbc" ... 一致\n'), out)
        self.assertIn(sj('照合したランチャー 4 件 / 一致しないもの 0 件\n'), out)

    def test_folder_of_launchers_with_one_stale(self):
        second = SOURCE.replace(b'"abcd"', b'"efgh"')
        self.dir.put('mac/HOST2.MAC', second)
        self.save('host1')
        self.save('host2.mac')
        self.dir.put('mac/HOST2.MAC', second.replace(b'"memo"', b'"changed"'))
        self.dir.put('mac/notes.txt', b'not a launcher')
        code, out, _ = self.velmir('-V')
        self.assertEqual(code, 1, out)
        # The written sources are launchers of the folder too; names in order.
        lines = [line for line in out.split(b'\n') if line.startswith(sj('照合 : '))]
        self.assertEqual(lines, [sj('照合 : "mac\\HOST2.MAC" → "mac\\efgh.mbc" ... 不一致'),
                                 sj('照合 : "mac\\abcd.MAC" → "mac\\abcd.mbc" ... 一致'),
                                 sj('照合 : "mac\\efgh.MAC" → "mac\\efgh.mbc" ... 一致'),
                                 sj('照合 : "mac\\host1.mac" → "mac\\abcd.mbc" ... 一致')], out)
        self.assertIn(b'    $A : .mbc "memo"  .mac "changed"\n', out)
        self.assertIn(sj('照合したランチャー 4 件 / 一致しないもの 1 件\n'), out)


class PairUnderLoad(ProgramTest):
    def setUp(self):
        super().setUp()
        self.dir.put('VELMIR.CFG', CFG_35)
        self.env = {'PATH': self.dir.p('none')}

    def test_two_saves_at_once_never_mix(self):
        # Both name the same pair; each run's .MAC must stand beside its .MBC.
        self.dir.put('one.mac', SOURCE)
        self.dir.put('two.mac', SOURCE.replace(b'"memo"', b'"the other memo"'))
        env = dict(os.environ, PATH=self.dir.p('none'))
        for i in range(10 if WINDOWS else 60):
            runs = [subprocess.Popen([EXE, '-C', name], cwd=self.dir.path, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    for name in ('one.mac', 'two.mac')]
            self.assertEqual([r.wait(timeout=30) for r in runs], [0, 0])
            code, out, _ = run(['-V', 'abcd.mac'], self.dir.path, env=self.env)
            self.assertEqual(code, 0, (i, out))
            self.assertEqual(sorted(self.dir.listing('.')), ['VELMIR.CFG', 'abcd.MAC', 'abcd.MBC', 'one.mac', 'two.mac'])

    def test_a_killed_saves_temporaries_go_with_the_next_save(self):
        self.dir.put('host1.mac', SOURCE)
        self.dir.put('.velmir-Ab12cD', b'left by a killed save')
        self.dir.put('.velmir-notmine', b'no temporary of ours')
        kept = ['.velmir-notmine']
        if not WINDOWS:
            # A name of that form on a link, or on another user's file, is
            # no temporary this program left.
            os.symlink('host1.mac', self.dir.p('.velmir-Lnk123'))
            kept.append('.velmir-Lnk123')
            if os.geteuid() == 0:
                os.chown(self.dir.put('.velmir-Xy34zW', b'another user\'s'), 4242, 4242)
                kept.append('.velmir-Xy34zW')
        code, out, _ = run(['-C', 'host1'], self.dir.path, env=self.env)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.dir.listing('.'), sorted(kept) + ['VELMIR.CFG', 'abcd.MAC', 'abcd.MBC', 'host1.mac'])


@unittest.skipIf(WINDOWS, 'a POSIX pipe filled to make the program block on it')
class ClosedConsole(ProgramTest):
    """The console pipe closes while the program writes to it (as under
    `velmir -C host1 | head -c 1`): the save completes, no temporary is
    left, and the exit code says that the console failed."""

    def test_pipe_closed_before_and_during_the_save(self):
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('host1.mac', SOURCE)
        env = dict(os.environ, PATH=self.dir.p('none'))
        code, out, _ = run(['-C', 'host1'], self.dir.path, env=self.env_of(env))
        marker = out.index(sj('設定内容の書き込み : "'))
        for before in (0, marker):
            with self.subTest(before=before):
                for name in ('abcd.MAC', 'abcd.MBC'):
                    if self.dir.exists(name):
                        os.unlink(self.dir.p(name))
                read_end, write_end = os.pipe()
                fcntl.fcntl(write_end, getattr(fcntl, 'F_SETPIPE_SZ', 1031), 4096)
                capacity = fcntl.fcntl(write_end, getattr(fcntl, 'F_GETPIPE_SZ', 1032))
                os.write(write_end, b'\0' * (capacity - before))
                proc = subprocess.Popen([EXE, '-C', 'host1'], cwd=self.dir.path, env=env,
                                        stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE)
                os.close(write_end)
                time.sleep(0.3)
                os.close(read_end)
                _, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 2, err)
                self.assertIn(b'cannot write to the console', err)
                self.assertEqual(self.dir.listing('.'), ['VELMIR.CFG', 'abcd.MAC', 'abcd.MBC', 'host1.mac'])
                code, out, _ = run(['-V', 'host1'], self.dir.path, env=self.env_of(env))
                self.assertEqual(code, 0, out)

    @staticmethod
    def env_of(env):
        return {'PATH': env['PATH']}


if __name__ == '__main__':
    unittest.main()
