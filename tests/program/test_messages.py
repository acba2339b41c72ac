"""Failure reports that name the file and the host's cause, an unmapped
drive letter, and an outdated VELMIR.CFG that the user may not replace."""
import os
import shutil
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, ProgramTest, become, cause_line, linux_paths, run, sj, unprivileged_user

SETTINGS = b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "abcd"\r\n'
SOURCE_UNREAD = sj('\n\aError: 設定ファイルのソースを読み込めません.\n')
BINARY_FAILED = sj('\a設定ファイルを作成出来ません.\n原因がどこかにないか調べて下さい.\n')
OLD_CFG = b'; Velmir.exe version 3.4\r\nmachine DOS/V\r\n'
# Machine 1 (PC98), then the four arrows as a terminal sends them.
PC98_ANSWERS = [b'1', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1b[B']


class FailureNamesFileAndCause(ProgramTest):
    def setUp(self):
        super().setUp()
        self.dir.put('VELMIR.CFG', CFG_35)
        self.env = {'PATH': self.dir.p('none'), 'VELMIR_DRIVE_D': None}

    def test_failed_read(self):
        # The settings file in a folder that is not there.
        code, out, _ = run(['-C', 'none\\host1'], self.dir.path, env=self.env)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(SOURCE_UNREAD + cause_line(b'none\\host1.mac', 'missing')), out)

    def test_failed_write(self):
        if not WINDOWS and os.geteuid() == 0:
            self.skipTest('root may write a read-only file (test_saves runs this as another user)')
        self.dir.put('host.mac', SETTINGS)
        self.dir.put('abcd.MBC', b'old')
        os.chmod(self.dir.p('abcd.MBC'), 0o444)
        code, out, _ = run(['-C', 'host.mac'], self.dir.path, env=self.env)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(BINARY_FAILED + cause_line(b'abcd.mbc', 'permission')), out)
        self.assertEqual(self.dir.get('abcd.MBC'), b'old')

    @unittest.skipIf(WINDOWS, 'D: may be a drive of the host')
    def test_unmapped_drive_names_its_variable(self):
        self.dir.put('ZOR.CFG', b'macrodirectory D:\\ZOR\\MAC\\\r\n')
        code, out, _ = run(['-C', 'host1'], self.dir.path, env=self.env)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(SOURCE_UNREAD + cause_line(b'D:\\ZOR\\MAC\\host1.mac', 'missing')
                                     + sj('ドライブ D: のフォルダは環境変数 VELMIR_DRIVE_D で指定します.\n')), out)
        # Mapped to a folder that lacks the file: the cause alone.
        code, out, _ = run(['-C', 'host1'], self.dir.path, env=dict(self.env, VELMIR_DRIVE_D=self.dir.p('d')))
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(SOURCE_UNREAD + cause_line(b'D:\\ZOR\\MAC\\host1.mac', 'missing')), out)


@unittest.skipIf(WINDOWS, 'runs the program as another user, to whom the wine prefix is closed')
class OutdatedConfigOfAnotherUser(ProgramTest):
    """VELMIR.CFG of another version in a folder of root's on PATH: the
    answers go to the user's own folder, and the next run asks nothing."""

    def setUp(self):
        super().setUp()
        self.uid, self.gid = unprivileged_user(self)
        parent = os.path.dirname(os.path.realpath(self.dir.path))
        while self.uid != os.geteuid() and parent != '/':
            if os.stat(parent).st_mode & 0o001 == 0:
                self.skipTest(f'{parent} cannot be entered by the user the program runs as')
            parent = os.path.dirname(parent)
        os.chmod(self.dir.path, 0o755)
        for name in ('bin', 'shared', 'home', 'work'):
            os.makedirs(self.dir.p(name))
        # A copy the user can reach: the build folder may be closed to them.
        self.exe = self.dir.p('bin', 'velmir')
        shutil.copy(EXE, self.exe)
        self.dir.put('shared/VELMIR.CFG', OLD_CFG)
        for name in ('home', 'work'):
            os.chown(self.dir.p(name), self.uid, self.gid)
        os.chmod(self.dir.p('shared', 'VELMIR.CFG'), 0o444)
        os.chmod(self.dir.p('shared'), 0o555)

    def run_as_user(self, keys, cwd='work'):
        env = {'PATH': self.dir.p('shared'), 'HOME': self.dir.p('home'), 'XDG_CONFIG_HOME': None}
        # The editor opens on a new launcher: quit it at once.
        return run([], self.dir.p(cwd), keys=list(keys) + [b'q', b'y'], exe=self.exe, env=env,
                   preexec_fn=become(self.uid, self.gid))

    def test_answers_go_to_the_users_folder_and_are_found_there(self):
        new = self.dir.p('home', '.config', 'velmir', 'VELMIR.CFG')
        code, out, err = self.run_as_user(PC98_ANSWERS)
        self.assertEqual(code, 0, out + err)
        update = sj('VELMIR.CFG の更新を行います.\nVELMIR.CFG を書き換えられないため、') + new.encode() + sj(' に作成します.\n')
        self.assertIn(update, out)
        # Said before the first question.
        self.assertLess(out.index(update), out.index(sj('使用機種は？')))
        self.assertIn(b'machine\t\tPC98\r\n', self.dir.get('home/.config/velmir/VELMIR.CFG'))
        self.assertEqual(self.dir.get('shared/VELMIR.CFG'), OLD_CFG)

        code, out, err = self.run_as_user([])
        self.assertEqual(code, 0, out + err)
        self.assertNotIn(sj('使用機種は？'), out)
        self.assertIn(sj('VELMIR.CFG の読み込み : "') + new.lower().encode() + b'" ... Wait\b\b\b\bCompleted\n', out)

    def test_outdated_file_found_before_the_users_folder_goes_there_too(self):
        # A file the user may write in a folder they may not (its new copy
        # could not be made beside it), and one in a closed current folder,
        # which every later run finds before the user's own.
        os.makedirs(self.dir.p('closed'))
        self.dir.put('closed/VELMIR.CFG', OLD_CFG)
        os.chmod(self.dir.p('closed', 'VELMIR.CFG'), 0o444)
        os.chmod(self.dir.p('closed'), 0o555)
        for cwd, mode in (('work', 0o666), ('closed', 0o444)):
            with self.subTest(cwd=cwd):
                shutil.rmtree(self.dir.p('home', '.config'), ignore_errors=True)
                os.chmod(self.dir.p('shared', 'VELMIR.CFG'), mode)
                code, out, err = self.run_as_user(PC98_ANSWERS, cwd=cwd)
                self.assertEqual(code, 0, out + err)
                self.assertIn(sj('VELMIR.CFG を書き換えられないため、'), out)
                self.assertIn(b'machine\t\tPC98\r\n', self.dir.get('home/.config/velmir/VELMIR.CFG'))
                self.assertEqual(self.dir.get('shared/VELMIR.CFG'), OLD_CFG)
                self.assertEqual(self.dir.get('closed/VELMIR.CFG'), OLD_CFG)
                code, out, err = self.run_as_user([], cwd=cwd)
                self.assertEqual(code, 0, out + err)
                self.assertNotIn(sj('使用機種は？'), out)

    def test_unreadable_config_in_the_current_folder_is_reported(self):
        os.chmod(self.dir.p('work'), 0o755)
        self.dir.put('work/VELMIR.CFG', CFG_35)
        os.chmod(self.dir.p('work', 'VELMIR.CFG'), 0o000)
        if self.uid == os.geteuid() == 0:
            self.skipTest('root may read any file')
        code, out, _ = self.run_as_user([])
        self.assertEqual(code, 1, out)
        shown = os.path.realpath(self.dir.p('work', 'velmir.cfg')).encode()
        self.assertTrue(out.endswith(sj('\n\aError: VELMIR.CFG をオープン出来ません.\n')
                                     + cause_line(shown, 'permission')), out)


if __name__ == '__main__':
    unittest.main()
