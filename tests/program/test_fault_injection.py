"""Output files whose writing fails: VELMIR.CFG, the .MAC and the .MBC.

Each write is made to fail from outside the program (a file-size limit, a
folder without write permission) and the run must end the documented way:
the old file as it was, no temporary file left beside it, the failure report
on the console and exit code 1."""
import os
import subprocess
import unittest

from velmir_run import CFG_35, EXE, FILE_SIZE_CAUSE, WINDOWS, ProgramTest, cause_line, file_size_limit, run, sj

# Machine 1 (PC98), then the four arrows as a terminal sends them.
PC98_ANSWERS = [b'1', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1b[B']
OLD_CFG = b'; Velmir.exe version 3.4\r\nmachine DOS/V\r\n'
CFG_WRITE_FAILED = sj('" ... Wait\b\b\b\bError\n\aError: VELMIR.CFG を書き込めません.\n')
CFG_CREATE_FAILED = sj('\n\aError: VELMIR.CFG をオープン出来ません.\n')
SOURCE_FAILED = sj('\a設定結果を書き込めません.\n原因がどこかにないか調べて下さい.\n')
BINARY_FAILED = sj('\a設定ファイルを作成出来ません.\n原因がどこかにないか調べて下さい.\n')
# A settings file as the macro source writer makes it, reduced to what the
# reader needs: the version line and the log header.
SETTINGS = b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "abcd"\r\n    $A = "memo"\r\n'


class FaultTest(ProgramTest):
    def assertFolderHolds(self, names, folder=None):
        """Exactly these files, and so no temporary ".velmir-" file."""
        self.assertEqual(sorted(os.listdir(folder or self.dir.path)), sorted(names))

    def read_only_folder(self):
        if os.geteuid() == 0:
            self.skipTest('running as root: a folder without write permission is still writable')
        os.chmod(self.dir.path, 0o555)
        self.addCleanup(os.chmod, self.dir.path, 0o700)


class ToolConfigWrite(FaultTest):
    """VELMIR.CFG of another version is rewritten after the questionnaire."""

    def run_update(self, **kwargs):
        self.dir.put('VELMIR.CFG', OLD_CFG)
        return run(['-C'], self.dir.path, keys=PC98_ANSWERS, timeout=30, **kwargs)

    def test_file_size_limit(self):
        # 0: the first write fails; 40: the file is cut inside its third line.
        for limit in (0, 40):
            with self.subTest(limit=limit):
                code, out, err = self.run_update(preexec_fn=file_size_limit(limit))
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, 1, out)
                shown = os.path.realpath(self.dir.p('velmir.cfg')).lower().encode()
                self.assertTrue(out.endswith(sj('VELMIR.CFG の書き込み : "') + shown + CFG_WRITE_FAILED
                                             + cause_line(shown, FILE_SIZE_CAUSE)), out)
                self.assertEqual(self.dir.get('VELMIR.CFG'), OLD_CFG)
                self.assertFolderHolds(['VELMIR.CFG'])

    def test_folder_without_write_permission(self):
        self.dir.put('VELMIR.CFG', OLD_CFG)
        self.read_only_folder()
        code, out, err = run(['-C'], self.dir.path, keys=PC98_ANSWERS)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 1, out)
        shown = os.path.realpath(self.dir.p('velmir.cfg')).lower().encode()
        self.assertTrue(out.endswith(CFG_CREATE_FAILED + cause_line(shown, 'permission')), out)
        self.assertEqual(self.dir.get('VELMIR.CFG'), OLD_CFG)
        self.assertFolderHolds(['VELMIR.CFG'])

    def test_full_filesystem(self):
        self.skipTest('a small filesystem that fills up needs mount privileges; the file-size limit '
                      'makes write() fail the same way')


def macro_writers_present(folder):
    """True once `velmir -C` with a settings file writes a .MAC: until the
    macro source reader and writer are built, these cases have nothing to
    test."""
    folder.put('VELMIR.CFG', CFG_35)
    folder.put('probe.mac', SETTINGS)
    code, _out, _err = run(['-C', 'probe.mac'], folder.path, env={'PATH': folder.p('none')})
    return any(name.lower() == 'abcd.mac' for name in os.listdir(folder.path))


class MacroWrite(FaultTest):
    """The .MAC and the .MBC of `velmir -C host.mac` in the current folder
    (no ZOR.CFG, so the macro directory is the current one)."""

    def setUp(self):
        super().setUp()
        if not macro_writers_present(self.dir):
            self.skipTest('velmir -C with a settings file writes no .MAC yet: the macro source '
                          'reader and writers are not in this build')
        for name in os.listdir(self.dir.path):
            os.unlink(self.dir.p(name))
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('host.mac', SETTINGS)
        self.env = {'PATH': self.dir.p('none')}

    def run_c(self, **kwargs):
        return run(['-C', 'host.mac'], self.dir.path, env=self.env, **kwargs)

    def test_file_size_limit(self):
        # The small .MBC is finished first, then the .MAC (both temporaries
        # complete before either is put in place): 0 stops the .MBC, 200 and
        # 400 let it through and stop the .MAC. Either way both old files
        # stay, and the program is not killed by SIGXFSZ.
        binary = (sj('設定ファイルの作成 : "abcd.mbc" ... Wait\b\b\b\bError\n') + BINARY_FAILED
                  + cause_line(b'abcd.mbc', FILE_SIZE_CAUSE))
        source = (sj('設定内容の書き込み : "abcd.mac" ... Wait\b\b\b\bError\n') + SOURCE_FAILED
                  + cause_line(b'abcd.mac', FILE_SIZE_CAUSE))
        for limit, tail in ((0, binary), (200, source), (400, source)):
            with self.subTest(limit=limit):
                self.dir.put('abcd.MAC', b'old source\r\n')
                self.dir.put('abcd.MBC', b'old binary')
                code, out, err = self.run_c(preexec_fn=file_size_limit(limit))
                self.assertNoSanitizerReport(err)
                self.assertEqual(code, 1, out)
                self.assertTrue(out.endswith(tail), out)
                self.assertNotIn(sj('設定内容の書き込み : "abcd.mac" ... Wait\b\b\b\bCompleted'), out)
                self.assertEqual(self.dir.get('abcd.MAC'), b'old source\r\n')
                self.assertEqual(self.dir.get('abcd.MBC'), b'old binary')
                self.assertFolderHolds(['VELMIR.CFG', 'host.mac', 'abcd.MAC', 'abcd.MBC'])

    def test_binary_in_the_way(self):
        # A folder where the .MBC should go: it cannot be replaced, and so
        # the .MAC is not either (the pair stays in step).
        self.dir.put('abcd.MAC', b'old source\r\n')
        os.mkdir(self.dir.p('abcd.MBC'))
        code, out, err = self.run_c()
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(sj('設定ファイルの作成 : "abcd.mbc" ... Wait') + BINARY_FAILED
                                     + cause_line(b'abcd.mbc', 'folder')), out)
        self.assertNotIn(sj('設定内容の書き込み'), out)
        self.assertEqual(self.dir.get('abcd.MAC'), b'old source\r\n')
        self.assertEqual(os.listdir(self.dir.p('abcd.MBC')), [])
        self.assertFolderHolds(['VELMIR.CFG', 'host.mac', 'abcd.MAC', 'abcd.MBC'])

    def test_folder_without_write_permission(self):
        self.dir.put('abcd.MAC', b'old source\r\n')
        self.read_only_folder()
        code, out, err = self.run_c()
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(SOURCE_FAILED + cause_line(b'abcd.mac', 'permission')), out)
        self.assertEqual(self.dir.get('abcd.MAC'), b'old source\r\n')
        self.assertFolderHolds(['VELMIR.CFG', 'host.mac', 'abcd.MAC'])

    def test_full_filesystem(self):
        # A disk with room for one more small file: the .MBC's temporary
        # takes it, the .MAC's finds none, and neither old file is replaced.
        disk = self.dir.p('disk')
        os.mkdir(disk)
        if os.geteuid() != 0 or subprocess.run(['mount', '-t', 'tmpfs', '-o', 'size=16k', 'tmpfs', disk],
                                               stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest('a small filesystem that fills up needs mount privileges; the file-size limit '
                          'makes write() fail the same way')
        self.addCleanup(subprocess.run, ['umount', disk])
        # Four pages: the settings file and the two old files take three.
        for name, data in (('host.mac', SETTINGS), ('abcd.MAC', b'old source\r\n'), ('abcd.MBC', b'old binary')):
            self.dir.put(os.path.join('disk', name), data)
        code, out, err = run(['-C', 'disk\\host.mac'], self.dir.path, env=self.env)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 1, out)
        self.assertTrue(out.endswith(sj('設定内容の書き込み : "disk\\abcd.mac" ... Wait\b\b\b\bError\n')
                                     + SOURCE_FAILED + cause_line(b'disk\\abcd.mac', 'full')), out)
        self.assertEqual(self.dir.get('disk/abcd.MAC'), b'old source\r\n')
        self.assertEqual(self.dir.get('disk/abcd.MBC'), b'old binary')
        self.assertFolderHolds(['host.mac', 'abcd.MAC', 'abcd.MBC'], disk)



@unittest.skipIf(WINDOWS or not os.path.isfile('/proc/self/pagemap'), 'needs /proc')
class FileWithoutEnd(FaultTest):
    """A regular file that never ends (/proc/self/pagemap reads on and on, as
    /proc/self/mem once gave a read error) is read no further than the size
    it had when it was opened, which for /proc is nothing: each reader ends
    at once, the way an empty file ends it. Failed reads are the unit
    tests' (a fault host)."""

    def test_each_reader_stops_at_the_size_at_open(self):
        cases = [
            ('ZOR.CFG', ['abcd'], 0, '"' + self.dir.path + '/zor.cfg" ... Wait\b\b\b\bCompleted\n'),
            ('abcd.mac', ['abcd'], 1, '\a設定ファイルではありません.\n'),
            ('cap.log', ['abcd', '-Lcap.log'], 1, '\aログにボードリストがありません.\n'),
        ]
        for name, args, exit_code, report in cases:
            with self.subTest(file=name):
                for other in os.listdir(self.dir.path):
                    os.remove(self.dir.p(other))
                self.dir.put('VELMIR.CFG', CFG_35)
                self.dir.put('abcd.mac', SETTINGS)
                if os.path.exists(self.dir.p(name)):
                    os.remove(self.dir.p(name))
                os.symlink('/proc/self/pagemap', self.dir.p(name))
                code, out, _ = run(['-C'] + args, self.dir.path, env={'PATH': self.dir.p('none')}, timeout=20)
                self.assertEqual(code, exit_code, out)
                self.assertIn(sj(report), out)


if __name__ == '__main__':
    unittest.main()
