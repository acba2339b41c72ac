"""Whole-program runs with host paths as users have them: deep folders, long
names, UTF-8 folder names, absolute names without their extension, and the
log headers that no host can name."""
import os
import pty
import shutil
import subprocess
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, ProgramTest, run, sj

ZOR_CFG = b'senddirectory send\\\r\nmacrodirectory mac\\\r\n'


def source(header):
    return (b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "' + header + b'"\r\n'
            b'    $y = "D:\\\\ZOR\\\\SEND\\\\"\r\n    $z = "YY ZY"\r\n')


def padded_folder(base, length, cut_at=None):
    """A folder under `base` whose path, with its final "/", is `length` bytes.
    With `cut_at`, byte cut_at falls right after one of its "/"."""
    parts = []
    path = base + '/'
    if cut_at is not None:
        first = cut_at - len(path) - 1
        parts.append('a' * first)
        path += parts[-1] + '/'
    while len(path) < length:
        room = length - len(path) - 1
        parts.append('b' * min(room, 200))
        path += parts[-1] + '/'
    assert len(path) == length, (len(path), length)
    return path


class HostPathRun(ProgramTest):
    def setUp(self):
        super().setUp()
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('ZOR.CFG', ZOR_CFG)

    def velmir(self, *args, cwd=None, env=None):
        return run(list(args), cwd or self.dir.path, env=env)


@unittest.skipIf(WINDOWS, 'Linux folders; the Windows paths have tests of their own')
class LongHostPaths(HostPathRun):
    def test_settings_file_in_a_deep_folder_is_written_beside_itself(self):
        # Byte 67 right after a "/": a cut folder would be a real one, with a
        # launcher of its own that nobody asked to replace.
        folder = padded_folder(self.dir.path, 81, cut_at=67)
        decoy = folder[:67] + 'hst1.MAC'
        os.makedirs(folder)
        with open(decoy, 'wb') as f:
            f.write(b'not mine')
        with open(folder + 'host1.mac', 'wb') as f:
            f.write(source(b'hst1'))
        code, out, _ = self.velmir('-C', folder + 'host1.mac')
        self.assertEqual(code, 0, out)
        with open(folder + 'hst1.MAC', 'rb') as f:
            self.assertIn(b'$x = "hst1"', f.read())
        self.assertTrue(os.path.exists(folder + 'hst1.MBC'))
        self.assertIn(b'"' + folder.encode() + b'hst1.mbc" ... Wait\b\b\b\bCompleted', out)
        with open(decoy, 'rb') as f:
            self.assertEqual(f.read(), b'not mine')
        self.assertEqual(sorted(os.listdir(folder[:67])), sorted(['hst1.MAC', folder[67:].split('/')[0]]))

    def test_long_settings_path_reads_that_file(self):
        # 259 bytes: a cut at 255 would read ".../host1"; 269 bytes as well.
        for length in (259, 269):
            with self.subTest(length=length):
                folder = padded_folder(self.dir.path + '/' + str(length), length - len('host1.mac'))
                os.makedirs(folder)
                with open(folder + 'host1.mac', 'wb') as f:
                    f.write(source(b'hst1'))
                with open(folder + 'host1', 'wb') as f:
                    f.write(source(b'cut'))
                self.assertEqual(len(folder + 'host1.mac'), length)
                code, out, _ = self.velmir('-C', folder + 'host1.mac')
                self.assertEqual(code, 0, out)
                self.assertEqual(sorted(os.listdir(folder)), ['host1', 'host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_deep_current_folder(self):
        here = padded_folder(self.dir.path, 320)
        os.makedirs(here + 'mac')
        for name, data in (('VELMIR.CFG', CFG_35), ('ZOR.CFG', ZOR_CFG), ('mac/host1.mac', source(b'hst1'))):
            with open(here + name, 'wb') as f:
                f.write(data)
        code, out, err = self.velmir('-C', 'host1', cwd=here)
        self.assertEqual(code, 0, out + err)
        # The DOS forms stay as the user knows them.
        self.assertIn(b'"mac\\hst1.mac" ... Wait\b\b\b\bCompleted', out)
        self.assertIn(b'"' + here.encode() + b'velmir.cfg"', out)
        self.assertEqual(sorted(os.listdir(here + 'mac')), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])

    def test_current_folder_the_host_cannot_tell(self):
        # A current folder deeper than the host tells (getcwd answers
        # ERANGE) holds VELMIR.CFG: found by its relative name, it cannot be
        # shown whole, and the run ends before anything is read or written.
        here = os.open(self.dir.path, os.O_RDONLY)
        depth = 0
        while depth * 201 < 4200:
            os.mkdir('d' * 200, dir_fd=here)
            below = os.open('d' * 200, os.O_RDONLY, dir_fd=here)
            os.close(here)
            here = below
            depth += 1
        fd = os.open('VELMIR.CFG', os.O_WRONLY | os.O_CREAT, dir_fd=here)
        os.write(fd, CFG_35)
        os.close(fd)
        try:
            code, out, err = run(['-C'], None, preexec_fn=lambda: os.fchdir(here))
        finally:
            os.close(here)
            shutil.rmtree(self.dir.p('d' * 200))
        self.assertEqual(code, 2, out + err)
        self.assertIn(b'cannot read the current directory', err)
        self.assertNotIn(b'VELMIR.CFG', out)

    def test_absolute_settings_path_without_its_extension(self):
        self.dir.put('mac/host1.mac', source(b'hst1'))
        name = self.dir.p('mac', 'host1')
        for args in (['-C', name], ['/C', name], [name, '/c']):
            with self.subTest(args=args):
                for made in ('hst1.MAC', 'hst1.MBC'):
                    if self.dir.exists('mac/' + made):
                        os.remove(self.dir.p('mac', made))
                code, out, _ = self.velmir(*args)
                self.assertEqual(code, 0, out)
                self.assertIn(b'"' + name.encode() + b'.mac" ... Wait\b\b\b\bCompleted', out)
                self.assertEqual(sorted(os.listdir(self.dir.p('mac'))), ['host1.mac', 'hst1.MAC', 'hst1.MBC'])
        # The options as they stand stay options.
        code, out, _ = self.velmir('/?')
        self.assertEqual(code, 1)
        self.assertIn(sj('[ 使い方 ]'), out)


@unittest.skipIf(WINDOWS, 'UTF-8 names are the POSIX hosts\'; Windows shows its own through cp932')
class UTF8FolderNames(HostPathRun):
    def settings_in(self, folder):
        path = os.path.join(self.dir.path.encode(), folder.encode())
        os.makedirs(path)
        with open(path + b'/host1.mac', 'wb') as f:
            f.write(source(b'hst1'))
        return path + b'/host1.mac'

    def test_shown_in_cp932_where_the_console_takes_cp932(self):
        cases = [  # locale, folder, how the path shows through a pipe
            ('C.UTF-8', 'u日本', b'u' + sj('日本')),
            ('ja_JP.UTF-8', 'café ☃', b'caf? ?'),
            ('C', 'c日本', 'c日本'.encode()),  # no UTF-8 names: the bytes as they are
        ]
        for locale, folder, shown in cases:
            with self.subTest(locale=locale, folder=folder):
                path = self.settings_in(folder)
                code, out, _ = self.velmir('-C', os.fsdecode(path), env={'LC_ALL': locale, 'LANG': locale})
                self.assertEqual(code, 0, out)
                shown = self.dir.path.encode() + b'/' + shown
                for name in (b'host1.mac', b'hst1.mac', b'hst1.mbc'):
                    self.assertIn(b'"' + shown + b'/' + name + b'" ... Wait\b\b\b\bCompleted', out)

    def test_not_valid_utf8_is_shown_as_its_bytes(self):
        # cp932 names: 日本 starts with no UTF-8 lead byte; E6h 40h starts
        # like a three-byte character that the next byte does not go on.
        for name in (sj('日本'), b'\xe6\x40a'):
            with self.subTest(name=name):
                folder = self.dir.path.encode() + b'/' + name
                os.makedirs(folder)
                with open(folder + b'/host1.mac', 'wb') as f:
                    f.write(source(b'hst1'))
                code, out, _ = self.velmir('-C', os.fsdecode(folder + b'/host1.mac'), env={'LC_ALL': 'C.UTF-8'})
                self.assertEqual(code, 0, out)
                self.assertIn(b'"' + folder + b'/host1.mac" ... Wait', out)

    def test_shown_as_itself_on_a_utf8_terminal(self):
        path = self.settings_in('日本')
        code, out = on_terminal(['-C', os.fsdecode(path)], self.dir.path, {'LC_ALL': 'C.UTF-8', 'LANG': 'C.UTF-8'})
        self.assertEqual(code, 0, out)
        self.assertIn(b'"' + path + b'" ... Wait\b\b\b\bCompleted', out)
        # The program's own texts are converted as ever.
        self.assertIn('設定内容の読み込み'.encode(), out)


def on_terminal(args, cwd, env):
    """Runs velmir with its output on a pseudo-terminal; (exit code, output)."""
    master, slave = pty.openpty()
    proc = subprocess.Popen([EXE] + args, cwd=cwd, env=dict(os.environ, **env), stdin=subprocess.DEVNULL,
                            stdout=slave, stderr=subprocess.DEVNULL)
    os.close(slave)
    out = b''
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    return proc.wait(timeout=30), out


@unittest.skipIf(WINDOWS, 'Linux folder names may hold any byte but "/"')
class ControlBytesInShownNames(HostPathRun):
    def test_shown_as_question_marks_on_a_terminal_and_through_a_pipe(self):
        # A title that sets the window's, a request for the cursor's position,
        # and 9Bh that starts no cp932 character here (a CSI to an 8-bit
        # terminal): none of them reaches the console as it is.
        for folder, shown in ((b't\x1b]0;owned\x07x', b't?]0;owned?x'), (b'u\x1b[6n', b'u?[6n'),
                              (b'\x9b1m', b'?1m')):
            path = self.dir.path.encode() + b'/' + folder
            os.makedirs(path)
            with open(path + b'/host1.mac', 'wb') as f:
                f.write(source(b'hst1'))
            args = ['-C', os.fsdecode(path + b'/host1.mac')]
            for locale in ('C', 'C.UTF-8'):
                env = {'LC_ALL': locale, 'LANG': locale}
                for how in ('pipe', 'terminal'):
                    with self.subTest(folder=folder, locale=locale, how=how):
                        if how == 'pipe':
                            code, out, _ = run(args, self.dir.path, env=env)
                        else:
                            code, out = on_terminal(args, self.dir.path, env)
                        self.assertEqual(code, 0, out)
                        self.assertIn(b'"' + self.dir.path.encode() + b'/' + shown + b'/hst1.mbc" ... Wait', out)
                        self.assertNotIn(folder, out)
                        self.assertNotIn(b'\x07', out)


class HeadersNoHostCanName(HostPathRun):
    def test_refused_with_nothing_written(self):
        # DOS ignores blanks and dots at the end of a name: "CON " is CON.
        for header in (b'con', b'NUL', b'Com1', b'lpt9', b'aux', b'a\xa0', b'\xfd', b'\xfe\xff', b'\x81\xb1',
                       b'CON ', b'nul  ', b'aux.', b'com1 ', b' ', b'   '):
            with self.subTest(header=header):
                self.dir.put('mac/odd.mac', source(header))
                code, out, _ = self.velmir('-C', 'odd')
                self.assertEqual(code, 1, out)
                self.assertIn(sj('\a設定結果を書き込めません.\n'), out)
                self.assertEqual(os.listdir(self.dir.p('mac')), ['odd.mac'])

    def test_names_that_only_begin_like_a_device(self):
        for header in (b'lpt', b'conx', b'com'):
            with self.subTest(header=header):
                self.dir.put('mac/odd.mac', source(header))
                code, out, _ = self.velmir('-C', 'odd')
                self.assertEqual(code, 0, out)
                self.assertTrue(self.dir.exists('mac/' + header.decode() + '.MBC'))


if __name__ == '__main__':
    unittest.main()
