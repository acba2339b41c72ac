"""Every name opens the file the user meant: host paths as given (a twin
folder in another case is another folder), DOS text named in the host's
encoding, links and modes that another user planted, devices and endless
files as input, paths that look like options, and ".." on a mapped drive."""
import os
import shutil
import stat
import unittest

from velmir_run import CAUSES, CFG_35, WINDOWS, ProgramTest, run, sj

ZOR_CFG = b'senddirectory send\\\r\nmacrodirectory mac\\\r\n'
NEWS = sj('NEWS :日付指定 ([RET]:news)')
SEARCH_ENDED = sj('BOARD NEWS :検索が終了しました。')
SETTINGS_OPEN_FAILED = sj('\n\aError: 設定ファイルのソースを読み込めません.\n')
LOG_OPEN_FAILED = sj('\n\aError: ログを読み込めません.\n')
NIHON = sj('日本')


def source(header, memo=b'memo'):
    return (b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "' + header + b'"\r\n'
            b'    $A = "' + memo + b'"\r\n')


def capture(count):
    lines = [NEWS] + [b'#%03d NAME%04d Board title %d' % (n, n, n) for n in range(1, count + 1)] + [SEARCH_ENDED]
    return b''.join(line + b'\r\n' for line in lines)


def progress(label, path, result=b'Completed'):
    return sj(label + ' : "') + path + b'" ... Wait\b\b\b\b' + result + b'\n'


class NamesRun(ProgramTest):
    def velmir(self, *args, cwd=None, env=None, timeout=30):
        full_env = {'PATH': self.dir.p('none')}
        full_env.update(env or {})
        return run(list(args), cwd or self.dir.path, env=full_env, timeout=timeout)


@unittest.skipIf(WINDOWS, 'folders that differ in case alone are a Linux matter')
class CaseAsGiven(NamesRun):
    def test_a_twin_folder_in_another_case_is_left_alone(self):
        for twin, send in (('Twin', b'TWINSEND\\'), ('twin', b'OTHER\\')):
            self.dir.put(twin + '/VELMIR.CFG', CFG_35)
            self.dir.put(twin + '/ZOR.CFG', b'senddirectory ' + send + b'\r\nmacrodirectory mac\\\r\n')
            self.dir.put(twin + '/mac/host1.mac', source(b'hst1', twin.encode()))
        self.dir.put('twin/mac/hst1.MAC', b'an unrelated launcher')
        self.dir.put('VELMIR.CFG', CFG_35)
        code, out, _ = self.velmir('-C', self.dir.p('Twin/mac/host1'))
        self.assertEqual(code, 0, out)
        self.assertIn(progress('設定内容の読み込み', self.dir.p('Twin/mac/host1.mac').encode()), out)
        self.assertIn(b'$A = "Twin"', self.dir.get('Twin/mac/hst1.MAC'))
        self.assertEqual(self.dir.get('twin/mac/hst1.MAC'), b'an unrelated launcher')
        self.assertEqual(self.dir.listing('twin/mac'), ['host1.mac', 'hst1.MAC'])

        # Run inside the folder: its own VELMIR.CFG and ZOR.CFG, shown with
        # the folder as it is spelled and the file names lower-cased.
        code, out, _ = self.velmir('-C', 'host1', cwd=self.dir.p('Twin'))
        self.assertEqual(code, 0, out)
        self.assertIn(progress('VELMIR.CFG の読み込み', self.dir.p('Twin/velmir.cfg').encode()), out)
        self.assertIn(progress('ZOR.CFG の読み込み', self.dir.p('Twin/zor.cfg').encode()), out)
        self.assertIn(b'"TWINSEND\\\\"', self.dir.get('Twin/mac/hst1.MAC'))
        self.assertEqual(self.dir.get('twin/mac/hst1.MAC'), b'an unrelated launcher')

    def test_the_file_named_not_its_case_variant(self):
        self.dir.add_terminal_files()
        self.dir.put('mac/HOST1.MAC', source(b'big'))
        self.dir.put('mac/host1.mac', source(b'tiny'))
        self.dir.put('L/CAP.LOG', capture(40))
        self.dir.put('l/cap.log', capture(4))
        code, out, _ = self.velmir('-C', 'mac/HOST1.MAC', '-LL/CAP.LOG')
        self.assertEqual(code, 0, out)
        # Shown as ever: the folders as they are, the names lower-cased.
        self.assertIn(progress('設定内容の読み込み', b'mac/host1.mac'), out)
        self.assertIn(progress('ログ内容の読み込み', b'L/cap.log'), out)
        written = self.dir.get('mac/big.MAC')
        self.assertEqual(written.count(b'Board title'), 40)
        self.assertFalse(self.dir.exists('mac/tiny.MAC'))
        # A name that exists in no exact form is still matched in any case.
        code, out, _ = self.velmir('-C', 'MAC/Host1.Mac', '-Ll/CAP.log')
        self.assertEqual(code, 0, out)

    def test_a_found_file_is_shown_where_it_is(self):
        self.dir.put('Mixed-AB/VELMIR.CFG', CFG_35)
        self.dir.put('Mixed-AB/ZOR.CFG', ZOR_CFG)
        os.mkdir(self.dir.p('Mixed-AB/mac'))
        code, out, _ = self.velmir('-C', 'x', cwd=self.dir.p('Mixed-AB'))
        shown = self.dir.p('Mixed-AB/velmir.cfg').encode()
        self.assertIn(progress('VELMIR.CFG の読み込み', shown), out)
        self.assertNotIn(b'mixed-ab', out)


class HostEncoding(NamesRun):
    """A log header 日本 names 日本.MAC, in UTF-16 on Windows and in UTF-8 on
    a POSIX host under a UTF-8 locale, and that name reads it back."""

    def setUp(self):
        super().setUp()
        self.dir.add_terminal_files()
        self.dir.put('mac/host1.mac', source(NIHON))

    def test_written_under_the_hosts_name_and_read_back_by_it(self):
        code, out, _ = self.velmir('-C', 'host1', env={'LANG': 'C.UTF-8', 'LC_ALL': None})
        self.assertEqual(code, 0, out)
        self.assertEqual(self.dir.listing('mac'), ['host1.mac', '日本.MAC', '日本.MBC'])
        # The name as the user types it: UTF-8 here; the Windows program's
        # own cp932, which tools/wine-run hands over as its characters.
        typed = b'mac/' + NIHON + b'.MAC' if WINDOWS else 'mac/日本.MAC'
        code, out, _ = self.velmir('-C', typed, env={'LANG': 'C.UTF-8', 'LC_ALL': None})
        self.assertEqual(code, 0, out)
        self.assertEqual(self.dir.listing('mac'), ['host1.mac', '日本.MAC', '日本.MBC'])

    @unittest.skipIf(WINDOWS, 'names in the locale\'s encoding are a POSIX matter')
    def test_a_pair_in_cp932_bytes_is_replaced_under_its_name(self):
        old = [b'mac/' + NIHON + b'.MAC', b'mac/' + NIHON + b'.MBC']
        for name in old:
            with open(os.path.join(self.dir.path.encode(), name), 'wb') as f:
                f.write(b'old')
        code, out, _ = self.velmir('-C', 'host1', env={'LANG': 'C.UTF-8', 'LC_ALL': None})
        self.assertEqual(code, 0, out)
        self.assertEqual(sorted(os.listdir(self.dir.p('mac').encode())), sorted([b'host1.mac'] + [n[4:] for n in old]))
        with open(os.path.join(self.dir.path.encode(), old[0]), 'rb') as f:
            self.assertIn(b'$x = "' + NIHON + b'"', f.read())

    @unittest.skipIf(WINDOWS, 'names in the locale\'s encoding are a POSIX matter')
    def test_other_locales_keep_the_bytes(self):
        code, out, _ = self.velmir('-C', 'host1', env={'LANG': 'C', 'LC_ALL': None})
        self.assertEqual(code, 0, out)
        self.assertEqual(sorted(os.listdir(self.dir.p('mac').encode())),
                         sorted([b'host1.mac', NIHON + b'.MAC', NIHON + b'.MBC']))


@unittest.skipIf(WINDOWS, 'POSIX links, owners and modes')
class LinksAndModes(NamesRun):
    def setUp(self):
        super().setUp()
        self.dir.add_terminal_files()
        self.dir.put('mac/host1.mac', source(b'hst1'))

    def assertNothingWritten(self, listing):
        self.assertEqual(self.dir.listing('mac'), listing)
        self.assertEqual(self.dir.get('mac/host1.mac'), source(b'hst1'))

    def test_the_binary_never_lands_on_the_settings_file_or_its_source(self):
        os.symlink('host1.mac', self.dir.p('mac/hst1.MBC'))
        code, out, _ = self.velmir('-C', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(sj('\aError: mac\\hst1.mbc は次のファイルと同じファイルです. 何も書き込みません.\n'
                         '  mac\\host1.mac\n'), out)
        self.assertNothingWritten(['host1.mac', 'hst1.MBC'])
        # A hard link from the .MBC to the pair's .MAC.
        os.remove(self.dir.p('mac/hst1.MBC'))
        self.dir.put('mac/hst1.MAC', b'old source')
        os.link(self.dir.p('mac/hst1.MAC'), self.dir.p('mac/hst1.MBC'))
        code, out, _ = self.velmir('-C', 'host1')
        self.assertEqual(code, 1, out)
        self.assertIn(sj('\aError: mac\\hst1.mbc は次のファイルと同じファイルです. 何も書き込みません.\n'
                         '  mac\\hst1.mac\n'), out)
        self.assertNothingWritten(['host1.mac', 'hst1.MAC', 'hst1.MBC'])
        self.assertEqual(self.dir.get('mac/hst1.MAC'), b'old source')
        # Regenerating a launcher from its own .MAC stays the everyday case.
        os.remove(self.dir.p('mac/hst1.MBC'))
        self.dir.put('mac/hst1.MAC', source(b'hst1'))
        code, out, _ = self.velmir('-C', 'hst1')
        self.assertEqual(code, 0, out)

    def other_user(self):
        if os.geteuid() != 0:
            self.skipTest('planting as another user needs root')
        return 4242

    def shared_folder(self):
        """mac/ made world-writable and sticky, as /tmp is."""
        os.chmod(self.dir.p('mac'), 0o1777)
        os.makedirs(self.dir.p('victim'))

    def test_links_another_user_planted_in_a_shared_folder(self):
        uid = self.other_user()
        self.shared_folder()
        self.dir.put('victim/secret', b'root\'s file')
        cases = [('hst1.MBC', 'victim/secret'), ('hst1.MAC', 'victim/new')]
        for name, target in cases:
            with self.subTest(name=name):
                os.symlink(self.dir.p(target), self.dir.p('mac', name))
                os.lchown(self.dir.p('mac', name), uid, uid)
                code, out, _ = self.velmir('-C', 'host1')
                self.assertEqual(code, 1, out)
                shown = 'mac\\' + name.lower()
                self.assertIn(sj('Error: ' + shown + ' はたどれないリンクです. 何も書き込みません.\n'), out)
                self.assertEqual(self.dir.get('victim/secret'), b'root\'s file')
                self.assertEqual(self.dir.listing('victim'), ['secret'])
                self.assertEqual(self.dir.listing('mac'), ['host1.mac', name])
                # The same link of the user's own is followed.
                os.lchown(self.dir.p('mac', name), 0, 0)
                code, out, _ = self.velmir('-C', 'host1')
                self.assertEqual(code, 0, out)
                os.remove(self.dir.p('mac', name))
                for extra in os.listdir(self.dir.p('mac')):
                    if extra != 'host1.mac':
                        os.remove(self.dir.p('mac', extra))
                self.dir.put('victim/secret', b'root\'s file')
                if os.path.exists(self.dir.p('victim/new')):
                    os.remove(self.dir.p('victim/new'))
        # A planted VELMIR.CFG link is not rewritten after the questionnaire.
        os.symlink(self.dir.p('victim/secret'), self.dir.p('mac/VELMIR.CFG'))
        os.lchown(self.dir.p('mac/VELMIR.CFG'), uid, uid)
        self.dir.put('victim/secret', b'; Velmir.exe version 1.0\r\n')
        code, out, _ = run(['-C', 'host1'], self.dir.p('mac'), keys=[b'1', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1b[B'],
                           env={'PATH': self.dir.p('none')})
        self.assertEqual(code, 1, out)
        self.assertIn(sj('\n\aError: ') + self.dir.p('mac/velmir.cfg').encode() +
                      sj(' はたどれないリンクです. 何も書き込みません.\n'), out)
        self.assertEqual(self.dir.get('victim/secret'), b'; Velmir.exe version 1.0\r\n')
        self.assertEqual(self.dir.listing('mac'), ['VELMIR.CFG', 'host1.mac'])

    def test_a_mode_another_user_planted_is_not_copied(self):
        uid = self.other_user()
        for owner, mode, kept in ((uid, 0o6777, 0o600), (0, 0o6755, 0o755), (0, 0o640, 0o640)):
            with self.subTest(owner=owner, mode=oct(mode)):
                for ext in ('MAC', 'MBC'):
                    name = self.dir.put('mac/hst1.' + ext, b'planted')
                    os.chown(name, owner, owner)
                    os.chmod(name, mode)
                code, out, _ = self.velmir('-C', 'host1')
                self.assertEqual(code, 0, out)
                for ext in ('MAC', 'MBC'):
                    st = os.stat(self.dir.p('mac/hst1.' + ext))
                    self.assertEqual(stat.S_IMODE(st.st_mode), kept, ext)
                    self.assertEqual(st.st_uid, 0)


class Inputs(NamesRun):
    def test_a_path_is_no_option(self):
        self.dir.add_terminal_files()
        self.dir.put('mac/host1.mac', source(b'hst1'))
        # Mistyped: reported as a file that cannot be opened, at once.
        code, out, _ = self.velmir('-C', self.dir.p('mac', 'hots1'))
        self.assertEqual(code, 1, out)
        # The report, then the file it looked for and why.
        report, named = out.rsplit(b'\n', 2)[-3:-1]
        self.assertTrue(report.endswith(SETTINGS_OPEN_FAILED.rstrip(b'\n')), out)
        self.assertTrue(named.endswith(b'hots1.mac' + sj(' : ' + CAUSES['missing'])), out)
        self.assertEqual(self.dir.listing('mac'), ['host1.mac'])

    @unittest.skipIf(WINDOWS, 'a path longer than Linux opens')
    def test_a_path_longer_than_the_host_opens_is_still_a_path(self):
        self.dir.add_terminal_files()
        # An existing file whose absolute path is over 4096 bytes, made one
        # folder at a time.
        here = os.open(self.dir.path, os.O_RDONLY)
        path = self.dir.path
        while len(path) < 4200:
            os.mkdir('d' * 200, dir_fd=here)
            below = os.open('d' * 200, os.O_RDONLY, dir_fd=here)
            os.close(here)
            here = below
            path += '/' + 'd' * 200
        fd = os.open('host1.mac', os.O_WRONLY | os.O_CREAT, dir_fd=here)
        os.write(fd, source(b'hst1'))
        os.close(fd)
        os.close(here)
        try:
            code, out, _ = self.velmir('-C', path + '/host1.mac')
        finally:
            shutil.rmtree(self.dir.p('d' * 200))  # by folder handles, as it was made
        self.assertEqual(code, 1, out)
        # The report, then the path (as much of it as a line holds) and why.
        self.assertIn(SETTINGS_OPEN_FAILED + self.dir.path.encode() + b'/ddd', out)
        self.assertTrue(out.endswith(sj(' : 名前が長すぎます.\n')), out)

    @unittest.skipIf(WINDOWS, 'drive mapping to a Linux folder')
    def test_dotdot_stays_on_a_mapped_drive(self):
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('ZOR.CFG', b'macrodirectory d:\\zor\\..\\..\\escape\\\r\n')
        self.dir.put('srv/d/escape/host1.mac', source(b'hst1', b'inside'))
        self.dir.put('srv/escape/host1.mac', source(b'hst1', b'outside'))
        code, out, _ = self.velmir('-C', 'host1', env={'VELMIR_DRIVE_D': self.dir.p('srv/d')})
        self.assertEqual(code, 0, out)
        self.assertIn(b'$A = "inside"', self.dir.get('srv/d/escape/hst1.MAC'))
        self.assertEqual(self.dir.listing('srv/escape'), ['host1.mac'])

    @unittest.skipUnless(WINDOWS, 'Windows devices')
    def test_devices_are_no_input(self):
        self.dir.add_terminal_files()
        self.dir.put('mac/host1.mac', source(b'hst1'))
        for args, report in ((['-LNUL', 'host1'], LOG_OPEN_FAILED), (['-Lnul.log', 'host1'], LOG_OPEN_FAILED),
                             (['-L\\\\.\\NUL', 'host1'], LOG_OPEN_FAILED), (['-LCOM1', 'host1'], LOG_OPEN_FAILED),
                             (['-LAUX', 'host1'], LOG_OPEN_FAILED), (['NUL'], SETTINGS_OPEN_FAILED)):
            with self.subTest(args=args):
                code, out, _ = self.velmir('-C', *args, timeout=20)
                self.assertEqual(code, 1, out)
                # The report, then the device named and why.
                self.assertIn(report, out)
                self.assertTrue(out.endswith(sj(' : ' + CAUSES['device'] + '\n')), out)
                self.assertEqual(self.dir.listing('mac'), ['host1.mac'])


if __name__ == '__main__':
    unittest.main()
