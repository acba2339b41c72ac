"""Start-up: usage, the first-run questionnaire, VELMIR.CFG and ZOR.CFG."""
import glob
import os
import re
import shutil
import subprocess
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, ProgramTest, become, run, sj, unprivileged_user

BANNER = b'Velmir utility  version 3.5\n\n'
USAGE = sj('[ 使い方 ]\n  velmir <オプション> <設定ファイル名>\n\n[ オプション ]\n'
           '  -?    : このメッセージの表示\n  -C    : コマンドラインモード\n  -K    : NAVO モード\n'
           '  -Lxxx : xxx のログからボードリスト作成\n  -X    : xscript を検出しない\n'
           '  -V    : 設定ファイルとバイナリマクロの照合 (書き込みなし)\n'
           '  -h    : このメッセージの表示 (--help も同じ)\n  --version : バージョンの表示\n')
# Machine 2 (DOS/V), then four arrows sent as a terminal sends them.
DOSV_ANSWERS = [b'2', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1bOB']
# The editor opens after loading; quit it at once (no log header: nothing to save).
QUIT = [b'q', b'y']
DOSV_CFG = (b'; Velmir.exe version 3.5\r\n\r\nmachine\t\tDOS/V\r\nkey_left\t75\r\nkey_right\t77\r\n'
            b'key_up\t\t72\r\nkey_down\t80\r\n')


class Usage(ProgramTest):
    def test_usage_forms(self):
        for args in (['-?'], ['/?'], ['-c', '-?'], ['-C', '/?', 'ignored']):
            code, out, _ = run(args, self.dir.path)
            self.assertEqual(code, 1, args)
            self.assertEqual(out, BANNER + USAGE, args)
        self.assertEqual(os.listdir(self.dir.path), [])

    def test_help_and_version_end_the_run_well(self):
        # Asked for, the usage text is no failure; -? keeps its code 1.
        for args in (['--help'], ['-h'], ['-C', '--HELP', 'ignored'], ['/h']):
            code, out, _ = run(args, self.dir.path)
            self.assertEqual((code, out), (0, BANNER + USAGE), args)
        for args in (['--version'], ['-C', '--version', '-?']):
            code, out, _ = run(args, self.dir.path)
            self.assertEqual((code, out), (0, b'velmir 3.5\n'), args)
        self.assertEqual(os.listdir(self.dir.path), [])


def program_folder(path):
    """The entries of the program's folder; under wine that also holds the
    copy of velmir.exe that tools/wine-run runs there."""
    return [name for name in os.listdir(path) if not (WINDOWS and name.endswith('.exe'))]


class FirstRun(ProgramTest):
    def setUp(self):
        super().setUp()
        # The program's directory is where it lives: give it one of its own.
        os.makedirs(self.dir.p('bin'))
        os.makedirs(self.dir.p('work'))
        self.exe = self.dir.p('bin', 'velmir')
        shutil.copy(EXE, self.exe)
        self.env = {'PATH': self.dir.p('nowhere')}

    def test_creates_velmir_cfg_in_program_directory(self):
        code, out, err = run(['-C'], self.dir.p('work'), keys=[b'9'] + DOSV_ANSWERS, exe=self.exe, env=self.env)
        self.assertNoSanitizerReport(err)
        self.assertEqual(self.dir.get('bin/VELMIR.CFG'), DOSV_CFG)
        question = sj('\n使用機種は？  (1) PC98/EPSON  (2) DOS/V\n')
        expected = (BANNER + sj('VELMIR.CFG が見つかりませんでした.\n\nVELMIR.CFG 作成のため、次の質問にお答え下さい.\n')
                    + question * 2 + sj('機種: DOS/V\n')
                    + sj('\n左矢印キーを押して下さい.\nキーコード:    75\n')
                    + sj('\n右矢印キーを押して下さい.\nキーコード:    77\n')
                    + sj('\n上矢印キーを押して下さい.\nキーコード:    72\n')
                    + sj('\n下矢印キーを押して下さい.\nキーコード:    80\n\n')
                    + sj('VELMIR.CFG の書き込み : "') + self.dir.p('bin', 'VELMIR.CFG').encode()
                    + b'" ... Wait\b\b\b\bCompleted\n' + sj('ZOR.CFG は見つかりませんでした.\n'))
        self.assertTrue(out.startswith(expected), out)
        self.assertEqual(sorted(program_folder(self.dir.p('bin'))), ['VELMIR.CFG', 'velmir'])

    def test_pc98_arrows_arrive_as_pc98_codes(self):
        code, out, _ = run([], self.dir.p('work'), keys=[b'1', b'\x1b[D', b'\x1b[C', b'\x1b[1;5A', b'\x1b[B'] + QUIT,
                           exe=self.exe, env=self.env)
        self.assertEqual(code, 0, out)
        self.assertIn(b'machine\t\tPC98\r\nkey_left\t8\r\nkey_right\t12\r\nkey_up\t\t11\r\nkey_down\t10\r\n',
                      self.dir.get('bin/VELMIR.CFG'))

    def test_end_of_input_during_questionnaire(self):
        code, out, err = run([], self.dir.p('work'), keys=[b'1', b'\x1b[D'], exe=self.exe, env=self.env, timeout=10)
        self.assertEqual(code, 1)
        self.assertIn(b'end of input', err)
        self.assertFalse(os.path.exists(self.dir.p('bin', 'VELMIR.CFG')))


@unittest.skipIf(WINDOWS, 'runs the program as another user, to whom the wine prefix is closed')
class UnwritableProgramDirectory(ProgramTest):
    """An installed program: its directory is not the user's to write, so
    VELMIR.CFG goes to the user's own configuration folder."""

    def setUp(self):
        super().setUp()
        self.uid, self.gid = unprivileged_user(self)
        folder = os.path.realpath(self.dir.path)
        parent = os.path.dirname(folder)
        while self.uid != os.geteuid() and parent != '/':
            if os.stat(parent).st_mode & 0o001 == 0:
                self.skipTest(f'{parent} cannot be entered by the user the program runs as')
            parent = os.path.dirname(parent)
        os.chmod(self.dir.path, 0o755)
        for name in ('bin', 'home', 'work'):
            os.makedirs(self.dir.p(name))
        self.exe = self.dir.p('bin', 'velmir')
        shutil.copy(EXE, self.exe)
        for name in ('home', 'work'):
            os.chown(self.dir.p(name), self.uid, self.gid)
        if self.uid == os.geteuid():
            os.chmod(self.dir.p('bin'), 0o555)

    def run_as_user(self, keys, env):
        full_env = {'PATH': self.dir.p('nowhere'), 'HOME': self.dir.p('home'), 'XDG_CONFIG_HOME': None}
        full_env.update(env)
        return run([], self.dir.p('work'), keys=list(keys) + QUIT, exe=self.exe, env=full_env,
                   preexec_fn=become(self.uid, self.gid))

    def test_created_in_user_folder_and_found_there(self):
        home = self.dir.p('home')
        cases = [({}, 'home/.config/velmir'),
                 ({'XDG_CONFIG_HOME': os.path.join(home, 'xdg', 'conf')}, 'home/xdg/conf/velmir'),
                 ({'XDG_CONFIG_HOME': os.path.join(home, 'xdg', 'trail') + '/'}, 'home/xdg/trail/velmir'),
                 # A relative value does not count: the default stands.
                 ({'XDG_CONFIG_HOME': 'xdg'}, 'home/.config/velmir')]
        for env, folder in cases:
            with self.subTest(env=env):
                shutil.rmtree(self.dir.p('home', '.config'), ignore_errors=True)
                code, out, err = self.run_as_user(DOSV_ANSWERS, env)
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, 0, out + err)
                cfg = self.dir.p(folder, 'VELMIR.CFG')
                self.assertIn(sj('VELMIR.CFG の書き込み : "') + cfg.encode() + b'" ... Wait\b\b\b\bCompleted\n', out)
                self.assertEqual(self.dir.get(os.path.join(folder, 'VELMIR.CFG')), DOSV_CFG)
                self.assertEqual(os.stat(cfg).st_uid, self.uid)
                self.assertEqual(os.stat(cfg).st_mode & 0o777, 0o600)
                self.assertEqual(os.stat(self.dir.p(folder)).st_mode & 0o777, 0o700)
                self.assertEqual(os.listdir(self.dir.p('bin')), ['velmir'])
                self.assertEqual(os.listdir(self.dir.p('work')), [])

                # The next run finds it there and asks nothing.
                code, out, err = self.run_as_user([], env)
                self.assertEqual(code, 0, out + err)
                self.assertIn(sj('VELMIR.CFG の読み込み : "') + cfg.lower().encode() + b'" ... Wait', out)
                self.assertNotIn(sj('VELMIR.CFG が見つかりませんでした.'), out)

    def test_program_directory_is_searched_first(self):
        self.dir.put('home/.config/velmir/VELMIR.CFG', DOSV_CFG)
        os.chmod(self.dir.p('bin'), 0o755)
        self.dir.put('bin/VELMIR.CFG', CFG_35)
        if self.uid == os.geteuid():
            os.chmod(self.dir.p('bin'), 0o555)
        code, out, _ = self.run_as_user([], {})
        self.assertEqual(code, 0, out)
        self.assertIn(sj('VELMIR.CFG の読み込み : "') + self.dir.p('bin', 'velmir.cfg').lower().encode() + b'"', out)

    def test_without_a_user_folder_nothing_is_asked(self):
        # The folder is settled before the first question: without one the
        # run ends at once and says why, and the next run is no different.
        cases = [({'HOME': None}, sj('\aError: VELMIR.CFG を作成するフォルダがありません.\n')),
                 ({'HOME': '/nonexistent'}, sj('\aError: /nonexistent/.config/velmir を作成出来ません.\n'))]
        for env, tail in cases:
            with self.subTest(env=env):
                code, out, _ = self.run_as_user(DOSV_ANSWERS, env)
                self.assertEqual(code, 1, out)
                self.assertTrue(out.endswith(sj('VELMIR.CFG が見つかりませんでした.\n') + tail), out)
                self.assertNotIn(sj('使用機種は'), out)
                self.assertEqual(os.listdir(self.dir.p('bin')), ['velmir'])
                self.assertEqual(os.listdir(self.dir.p('work')), [])


@unittest.skipIf(WINDOWS, "the user's folder under wine is the shared prefix's %APPDATA%")
class InstalledProgram(ProgramTest):
    """An installed program (documents in <prefix>/share/doc/velmir/) never
    makes a file in its own folder, also when the user (root) may write
    there: VELMIR.CFG goes to the user's folder. From a build folder the
    program's directory stays the place."""

    def test_first_run_keeps_velmir_cfg_in_the_user_folder(self):
        os.makedirs(self.dir.p('usr', 'bin'))
        os.makedirs(self.dir.p('usr', 'share', 'doc', 'velmir'))
        os.makedirs(self.dir.p('work'))
        exe = self.dir.p('usr', 'bin', 'velmir')
        shutil.copy(EXE, exe)
        env = {'PATH': self.dir.p('usr', 'bin'), 'HOME': self.dir.p('home'), 'XDG_CONFIG_HOME': None}
        code, out, err = run([], self.dir.p('work'), keys=DOSV_ANSWERS + QUIT, exe=exe, env=env)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.dir.get('home/.config/velmir/VELMIR.CFG'), DOSV_CFG)
        self.assertEqual(os.listdir(self.dir.p('usr', 'bin')), ['velmir'])
        self.assertEqual(os.listdir(self.dir.p('work')), [])


@unittest.skipUnless(WINDOWS, 'a read-only folder under wine; on Linux UnwritableProgramDirectory runs the program '
                     'as a user who may not write its folder')
class ReadOnlyProgramFolder(ProgramTest):
    """Windows ignores a folder's read-only attribute: whether the program's
    folder takes VELMIR.CFG is found out by making a file there. Under wine
    the folder is a read-only mount; the first run falls back to
    %APPDATA%\\velmir (the wine prefix's own, cleaned up afterwards)."""

    def test_first_run_falls_back_to_appdata(self):
        # The launcher script names the wine prefix and the program.
        with open(EXE) as f:
            quoted = re.findall(r"'([^']*)'", f.read())
        prefix, program = quoted[3], quoted[4]
        if glob.glob(os.path.join(prefix, 'drive_c', 'users', '*', 'AppData', 'Roaming', 'velmir', 'VELMIR.CFG')):
            self.skipTest("the wine prefix's %APPDATA% already holds a VELMIR.CFG")
        bin_dir = self.dir.p('bin')
        os.makedirs(bin_dir)
        os.makedirs(self.dir.p('work'))
        if os.geteuid() != 0 or subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=4m', 'tmpfs', bin_dir],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest('a read-only folder that root cannot write either needs mount privileges')
        # Unmounted before tearDown, which makes every folder writable to remove it.
        try:
            exe = os.path.join(bin_dir, 'velmir')
            shutil.copy(EXE, exe)
            shutil.copy2(program, exe + '.exe')  # as tools/wine-run would put it there
            subprocess.run(['mount', '-o', 'remount,ro', bin_dir], check=True)
            code, out, err = run([], self.dir.p('work'), keys=DOSV_ANSWERS + QUIT, exe=exe,
                                 env={'PATH': self.dir.p('no')})
            in_bin = sorted(os.listdir(bin_dir))
        finally:
            subprocess.run(['umount', bin_dir])
        written = re.search(sj('VELMIR.CFG の書き込み : "') + rb'([A-Za-z]):\\([^"]*)" ... Wait\x08{4}Completed\n', out)
        self.assertIsNotNone(written, out + err)
        cfg = os.path.join(prefix, 'drive_' + written.group(1).decode().lower(),
                           *re.split(r'[\\/]', written.group(2).decode()))
        self.addCleanup(shutil.rmtree, os.path.dirname(cfg), True)
        self.assertEqual(code, 0, out)
        self.assertTrue(re.search(rb'(?i)appdata[\\/]roaming[\\/]velmir[\\/]velmir\.cfg$', written.group(2)), out)
        with open(cfg, 'rb') as f:
            self.assertEqual(f.read(), DOSV_CFG)
        self.assertEqual(in_bin, ['velmir', 'velmir.exe'])


class ExistingConfig(ProgramTest):
    def test_version_35_is_read_and_not_rewritten(self):
        self.dir.put('VELMIR.CFG', b'; Velmir.exe version 3.5\n')
        before = os.stat(self.dir.p('VELMIR.CFG')).st_mtime_ns
        code, out, _ = run([], self.dir.path, keys=QUIT)
        self.assertEqual(code, 0)
        path = os.path.realpath(self.dir.p('velmir.cfg')).lower().encode()
        self.assertIn(sj('VELMIR.CFG の読み込み : "') + path + b'" ... Wait\b\b\b\bCompleted\n', out)
        self.assertNotIn(sj('VELMIR.CFG の更新を行います.'), out)
        self.assertEqual(self.dir.get('VELMIR.CFG'), b'; Velmir.exe version 3.5\n')
        self.assertEqual(os.stat(self.dir.p('VELMIR.CFG')).st_mtime_ns, before)

    def test_other_version_is_updated_in_place(self):
        for content in (b'; Velmir.exe version 3.4\r\nmachine DOS/V\r\n', b'', b'machine PC98\n'):
            with self.subTest(content=content):
                self.dir.put('VELMIR.CFG', content)
                os.chmod(self.dir.p('VELMIR.CFG'), 0o640)
                code, out, _ = run([], self.dir.path, keys=DOSV_ANSWERS + QUIT)
                self.assertEqual(code, 0)
                self.assertIn(sj('\nVELMIR.CFG の更新を行います.\n\nVELMIR.CFG 作成のため'), out)
                self.assertEqual(self.dir.get('VELMIR.CFG'), DOSV_CFG)
                if not WINDOWS:  # Windows keeps attributes and rights, which have no mode bits here
                    self.assertEqual(os.stat(self.dir.p('VELMIR.CFG')).st_mode & 0o777, 0o640)
                self.assertEqual(sorted(os.listdir(self.dir.path)), ['VELMIR.CFG'])

    def test_found_only_through_path_and_rewritten_there(self):
        self.dir.put('Etc/VELMIR.CFG', b'; Velmir.exe version 1.0\r\n')
        os.makedirs(self.dir.p('work'))
        env = {'PATH': self.dir.p('missing') + ':' + self.dir.p('Etc')}
        code, out, _ = run([], self.dir.p('work'), keys=DOSV_ANSWERS + QUIT, env=env)
        self.assertEqual(code, 0, out)
        # The folder as it was opened, the name lower-cased.
        shown = self.dir.p('Etc', 'velmir.cfg').encode()
        self.assertIn(sj('VELMIR.CFG の読み込み : "') + shown + b'"', out)
        self.assertIn(sj('VELMIR.CFG の書き込み : "') + shown + b'"', out)
        self.assertEqual(self.dir.get('Etc/VELMIR.CFG'), DOSV_CFG)
        self.assertEqual(os.listdir(self.dir.p('work')), [])


class TerminalConfig(ProgramTest):
    def test_found_and_read(self):
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('ZOR.CFG', b'; terminal\r\nsenddirectory  s:\\send\r\nmacrodirectory\tm:\\mac\\\r\n')
        code, out, _ = run([], self.dir.path, keys=QUIT)
        self.assertEqual(code, 0)
        shown = os.path.realpath(self.dir.p('zor.cfg')).lower().encode()
        self.assertIn(sj('ZOR.CFG の読み込み : "') + shown + b'" ... Wait\b\b\b\bCompleted\n', out)

    def test_missing_goes_on(self):
        self.dir.put('VELMIR.CFG', CFG_35)
        code, out, _ = run([], self.dir.path, keys=QUIT, env={'PATH': self.dir.p('none')})
        self.assertEqual(code, 0)
        self.assertIn(sj('ZOR.CFG は見つかりませんでした.\n'), out)


if __name__ == '__main__':
    unittest.main()
