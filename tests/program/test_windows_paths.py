"""Host paths on Windows, under wine: a launcher in the current folder is
replaced, every path shown uses "\\" alone, folders that cp932 cannot spell
work, and paths longer than MAX_PATH are taken whole."""
import os
import re
import shutil
import subprocess
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, Folder, sj

PLAIN = b'; Velmir.exe version 3.5\r\n    $x = "abcd"\r\n    $y = ""\r\n    $J = "TEL"\r\n'
COMPLETED = b' ... Wait\b\b\b\bCompleted\n'
# Every path the program shows stands in double quotes after its label.
SHOWN = re.compile(rb' : "([^"\n]*)"')


def run(args, cwd, exe=EXE, path=None):
    """Runs the program as it is, without turning the paths it shows into
    Linux ones: (exit code, standard output)."""
    env = dict(os.environ, PATH=path or '/nowhere')
    proc = subprocess.run([exe, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    return proc.returncode, proc.stdout


@unittest.skipUnless(WINDOWS, 'the Windows build under wine')
class WindowsPaths(unittest.TestCase):
    def setUp(self):
        if not EXE or not os.path.exists(EXE):
            self.skipTest('VELMIR_EXE does not name the built executable')
        self.dir = Folder()
        self.addCleanup(self.dir.cleanup)

    def assert_saved(self, code, out, folder):
        self.assertEqual(code, 0, out)
        self.assertTrue(out.endswith(COMPLETED), out)
        written = {}
        for name in os.listdir(folder):
            if name.lower() in ('abcd.mac', 'abcd.mbc'):
                with open(os.path.join(folder, name), 'rb') as f:
                    written[name.lower()] = f.read()
        self.assertIn(b'    $x = "abcd"\r\n', written['abcd.mac'])
        # A folder's kept form of a character cp932 lacks never gets in.
        self.assertNotIn(b'\xff', written['abcd.mac'] + written['abcd.mbc'])
        self.assertEqual([n for n in os.listdir(folder) if n.startswith('.velmir-')], [], 'no temporary is left')

    def test_a_launcher_in_the_current_folder_is_replaced(self):
        # No ZOR.CFG: the launcher's name has no folder part.
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('plain.mac', PLAIN)
        self.dir.put('ABCD.MAC', b'old\r\n')
        for _ in range(2):  # and regenerated in place
            code, out = run(['-C', 'plain'], self.dir.path)
            self.assertIn(sj('設定内容の書き込み : "abcd.mac"') + COMPLETED, out)
            self.assert_saved(code, out, self.dir.path)
        self.assertEqual(sorted(os.listdir(self.dir.path)), ['ABCD.MAC', 'VELMIR.CFG', 'abcd.MBC', 'plain.mac'])

    def test_every_path_shown_uses_backslashes_and_a_found_file_is_absolute(self):
        self.dir.put('sub/plain.mac', PLAIN)
        cases = [
            ('VELMIR.CFG', ['-C', 'sub/plain'], None),  # the current folder
            ('cfg dir/VELMIR.CFG', ['-C', 'sub/plain'], self.dir.p('cfg dir')),  # a PATH entry
            ('cfg/VELMIR.CFG', ['-C', './sub/../sub/plain'], 'cfg'),  # a relative one
        ]
        for config, args, path in cases:
            with self.subTest(config=config):
                self.dir.put(config, CFG_35)
                code, out = run(args, self.dir.path, path=path)
                os.remove(self.dir.p(config))
                self.assert_saved(code, out, self.dir.p('sub'))
                shown = SHOWN.findall(out)
                self.assertEqual(len(shown), 4, out)
                for p in shown:
                    self.assertNotIn(b'/', p)
                # The drive and folders as the system spells them; the name lower-cased.
                self.assertRegex(shown[0], rb'^[A-Za-z]:\\.*\\velmir\.cfg$')
                self.assertEqual(shown[0].lower(), b'z:' + self.dir.p(config).lower().encode().replace(b'/', b'\\'))
                self.assertIn(b'\\abcd.mac', shown[2])

    def test_folders_cp932_cannot_spell(self):
        # The current folder, the program's folder and the settings file's
        # folder: each works, and shows "?" for each character cp932 lacks.
        # tools/wine-run hands over an argument whose UTF-8 bytes read as cp932
        # as those cp932 characters (the C3h A9h of "é" as two katakana):
        # only the emoji's name arrives whole on the command line.
        for name, shown, as_argument in (('café', b'caf?', False), ('😀 mac', b'? mac', True)):
            with self.subTest(name=name):
                top = self.dir.p(name)
                os.makedirs(os.path.join(top, 'bin'))
                exe = os.path.join(top, 'bin', 'velmir')
                shutil.copy(EXE, exe)
                self.dir.put(name + '/bin/VELMIR.CFG', CFG_35)
                self.dir.put(name + '/host/plain.mac', PLAIN)
                code, out = run(['-C', 'plain'], os.path.join(top, 'host'), exe=exe)
                self.assert_saved(code, out, os.path.join(top, 'host'))
                self.assertIn(b'\\' + shown + b'\\bin\\velmir.cfg"' + COMPLETED, out)
                code, out = run(['-C', 'host/plain'], top, exe=exe)
                self.assert_saved(code, out, os.path.join(top, 'host'))
                self.assertIn(sj('設定内容の書き込み : "host\\abcd.mac"') + COMPLETED, out)
                self.assertNotIn(b'\xff', out)
                if as_argument:
                    code, out = run(['-C', name + '/host/plain'], self.dir.path, exe=exe)
                    self.assert_saved(code, out, os.path.join(top, 'host'))
                    self.assertIn(sj('設定内容の書き込み : "') + shown + sj('\\host\\abcd.mac"') + COMPLETED, out)

    def test_a_settings_path_past_max_path_is_written_beside_itself(self):
        folder = '/'.join(c * 100 for c in 'abc')
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put(folder + '/plain.mac', PLAIN)
        code, out = run(['-C', folder + '/plain'], self.dir.path)
        self.assert_saved(code, out, self.dir.p(folder))


if __name__ == '__main__':
    unittest.main()
