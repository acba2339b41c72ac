"""Saves under real faults: the launcher pair stays in step, a file-size limit
or a signal mid-save leaves the old files and no temporary, a 00h byte never
reaches the compiled macro, and a device is no input."""
import fcntl
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

from velmir_run import CFG_35, EXE, WINDOWS, ProgramTest, become, cause_line, run, sj, unprivileged_user

SETTINGS = b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "abcd"\r\n    $A = "memo"\r\n'
SOURCE_FAILED = sj('\a設定結果を書き込めません.\n原因がどこかにないか調べて下さい.\n')
BINARY_FAILED = sj('\a設定ファイルを作成出来ません.\n原因がどこかにないか調べて下さい.\n')
OLD_MAC, OLD_MBC = b'old source\r\n', b'old binary'
# The variables of a launcher, in the order both files carry them.
VARIABLES = 'xyzABCUVWXYZIPkLMJ'


def records(mbc):
    """Every record of a compiled macro, in order, as (kind, variable, bytes);
    fails unless the records end exactly with the file."""
    header = b'\x1f\x1c\x22\x00Zorvanta Macro Binary Code\x00'
    assert mbc.startswith(header), mbc
    at, out = len(header), []
    while True:
        kind = mbc[at]
        at += 1
        if kind == 0x00:
            assert at == len(mbc), (at, len(mbc), mbc)
            return out
        assert kind in (0x0A, 0x02, 0x22), (kind, at, mbc)
        variable = None
        if kind == 0x0A:
            variable = mbc[at]
            assert variable < 52, (variable, at, mbc)
            at += 1
        end = mbc.index(b'\0', at)
        out.append((kind, variable, mbc[at:end]))
        at = end + 1


def variable_number(name):
    return ord(name) - ord('A') if name.isupper() else 26 + ord(name) - ord('a')


def folder_entries(path):
    return sorted(name for name in os.listdir(path) if not (WINDOWS and name.endswith('.exe')))


def pipe_bytes(fd):
    return struct.unpack('i', fcntl.ioctl(fd, termios.FIONREAD, b'\0\0\0\0'))[0]


def run_blocked_at(args, cwd, env, before, while_blocked, stdin=subprocess.DEVNULL, after_start=None, timeout=30,
                   preexec_fn=None):
    """Runs velmir with standard output a one-page pipe filled beforehand so
    that the program blocks on its console write once it has written
    `before` bytes; calls while_blocked(proc) then, and drains the pipe.
    Returns (exit code, output)."""
    read_end, write_end = os.pipe()
    try:
        fcntl.fcntl(write_end, getattr(fcntl, 'F_SETPIPE_SZ', 1031), 4096)
        capacity = fcntl.fcntl(write_end, getattr(fcntl, 'F_GETPIPE_SZ', 1032))
        filler = capacity - before
        if filler < 0:
            raise AssertionError('more output before the marker than a pipe holds')
        os.write(write_end, b'\0' * filler)
        proc = subprocess.Popen([EXE] + list(args), cwd=cwd, env=dict(os.environ, **env), stdin=stdin,
                                stdout=write_end, stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
        os.close(write_end)
        write_end = -1
        if after_start:
            after_start()
        deadline = time.monotonic() + timeout
        while pipe_bytes(read_end) < capacity:
            if proc.poll() is not None or time.monotonic() > deadline:
                proc.kill()
                raise AssertionError('the program did not stop on its full console pipe')
            time.sleep(0.01)
        time.sleep(0.05)
        while_blocked(proc)
        chunks = []
        while True:
            chunk = os.read(read_end, 65536)
            if not chunk:
                break
            chunks.append(chunk)
        proc.wait(timeout=timeout)
        return proc.returncode, b''.join(chunks)[filler:]
    finally:
        os.close(read_end)
        if write_end >= 0:
            os.close(write_end)


class Saves(ProgramTest):
    def setUp(self):
        super().setUp()
        self.dir.put('VELMIR.CFG', CFG_35)
        self.dir.put('host.mac', SETTINGS)
        self.env = {'PATH': self.dir.p('none')}

    def assertOldPair(self, out, folder=None, names=('abcd.MAC', 'abcd.MBC')):
        """Both old files as they were, and nothing else new (no temporary)."""
        folder = folder or self.dir.path
        self.assertEqual(self.dir.get('abcd.MAC'), OLD_MAC, out)
        if os.path.isfile(self.dir.p('abcd.MBC')):
            self.assertEqual(self.dir.get('abcd.MBC'), OLD_MBC, out)
        self.assertEqual(folder_entries(folder), sorted(['VELMIR.CFG', 'host.mac', *names]))
        self.assertNotIn(sj('設定内容の書き込み : "abcd.mac" ... Wait\b\b\b\bCompleted'), out)


class PairStaysInStep(Saves):
    """A .MBC that cannot be written no longer leaves a new .MAC beside the
    old .MBC: both temporaries are complete before either is put in place
    (a folder in the way and a file-size limit: test_fault_injection)."""

    @unittest.skipIf(WINDOWS, 'runs the program as another user, to whom the wine prefix is closed')
    def test_binary_the_user_may_not_write(self):
        uid, gid = self.unprivileged_user()
        exe = self.program_for(uid)
        os.mkdir(self.dir.p('ro'))
        cases = {'read-only': lambda: (self.dir.put('abcd.MBC', OLD_MBC), os.chmod(self.dir.p('abcd.MBC'), 0o444)),
                 'link into a folder the user cannot write':
                     lambda: (self.dir.put('ro/abcd.MBC', OLD_MBC), os.symlink('ro/abcd.MBC', self.dir.p('abcd.MBC')))}
        for name, make in cases.items():
            with self.subTest(name):
                for entry in ('abcd.MBC', 'ro/abcd.MBC'):
                    if os.path.lexists(self.dir.p(entry)):
                        os.unlink(self.dir.p(entry))
                os.chmod(self.dir.p('ro'), 0o755)
                self.dir.put('abcd.MAC', OLD_MAC)
                make()
                for root, dirs, files in os.walk(self.dir.path):
                    for entry in dirs + files:
                        os.lchown(os.path.join(root, entry), uid, gid)
                os.chown(self.dir.path, uid, gid)
                os.chmod(self.dir.p('ro'), 0o555)
                code, out, err = run(['-C', 'host.mac'], self.dir.path, env=self.env, exe=exe,
                                     preexec_fn=become(uid, gid))
                self.assertEqual(code, 1, out + err)
                self.assertTrue(out.endswith(BINARY_FAILED + cause_line(b'abcd.mbc', 'permission')), out)
                self.assertEqual(self.dir.get('ro/abcd.MBC' if 'link' in name else 'abcd.MBC'), OLD_MBC)
                self.assertOldPair(out, names=('abcd.MAC', 'abcd.MBC', 'ro'))
                self.assertEqual(os.listdir(self.dir.p('ro')), ['abcd.MBC'] if 'link' in name else [])

    def unprivileged_user(self):
        """As velmir_run's, and the test folder's parents must let that user in."""
        uid, gid = unprivileged_user(self)
        if uid != os.geteuid():
            parent = os.path.dirname(os.path.realpath(self.dir.path))
            while parent != '/':
                if os.stat(parent).st_mode & 0o001 == 0:
                    self.skipTest(f'{parent} cannot be entered by the user the program runs as')
                parent = os.path.dirname(parent)
        return uid, gid

    def program_for(self, uid):
        """The program where that user can run it: the build folder may lie in
        a clone that only its owner may enter (a home folder of mode 0700)."""
        if uid == os.geteuid():
            return EXE
        folder = tempfile.mkdtemp(prefix='velmir-exe-')
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        os.chmod(folder, 0o755)
        exe = os.path.join(folder, os.path.basename(EXE))
        shutil.copy(EXE, exe)
        return exe


@unittest.skipIf(WINDOWS, 'POSIX signals sent to the running program while it waits on a full pipe')
class SignalMidSave(Saves):
    """INT, TERM or HUP while the launcher's temporaries exist (the program
    blocked on its console mid-save) leave no temporary file."""

    MARKER = sj('設定内容の書き込み : "')

    def offset_of_marker(self, args, stdin_keys=None):
        code, out, _err = run(args, self.dir.path, env=self.env, keys=stdin_keys or ())
        self.assertEqual(code, 0, out)
        for name in ('abcd.MAC', 'abcd.MBC'):
            os.unlink(self.dir.p(name))
        return out.index(self.MARKER)

    def signal_mid_save(self, sig):
        """while_blocked: the save's temporaries are there (the program is
        mid-save), then the signal."""
        def send(proc):
            temporaries = [n for n in os.listdir(self.dir.path) if n.startswith('.velmir-')]
            self.assertEqual(len(temporaries), 2, os.listdir(self.dir.path))
            proc.send_signal(sig)
        return send

    def test_command_line_mode(self):
        before = self.offset_of_marker(['-C', 'host.mac'])
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.dir.put('abcd.MAC', OLD_MAC)
                self.dir.put('abcd.MBC', OLD_MBC)
                code, out = run_blocked_at(['-C', 'host.mac'], self.dir.path, self.env, before,
                                           self.signal_mid_save(sig))
                self.assertEqual(code, -sig, out)
                self.assertOldPair(out)

    def test_a_signal_the_caller_ignores_stays_ignored(self):
        # As under nohup: a hangup mid-save changes nothing, the save ends.
        before = self.offset_of_marker(['-C', 'host.mac'])
        code, out = run_blocked_at(['-C', 'host.mac'], self.dir.path, self.env, before,
                                   self.signal_mid_save(signal.SIGHUP),
                                   preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        self.assertEqual(code, 0, out)
        self.assertEqual(folder_entries(self.dir.path), ['VELMIR.CFG', 'abcd.MAC', 'abcd.MBC', 'host.mac'])
        self.assertIn(sj('設定内容の書き込み : "abcd.mac" ... Wait\b\b\b\bCompleted'), out)

    def test_editor_restores_the_terminal_too(self):
        # Keys from a terminal: the console's own handlers are in place.
        before = self.offset_of_marker(['host.mac'], [b'q', b'y', b'y'])
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        settings = termios.tcgetattr(slave)
        self.dir.put('abcd.MAC', OLD_MAC)
        self.dir.put('abcd.MBC', OLD_MBC)

        def type_keys():
            for key in (b'q', b'y', b'y'):
                time.sleep(0.3)
                os.write(master, key)

        code, out = run_blocked_at(['host.mac'], self.dir.path, self.env, before,
                                   self.signal_mid_save(signal.SIGTERM), stdin=slave, after_start=type_keys)
        self.assertEqual(code, -signal.SIGTERM, out)
        self.assertEqual(termios.tcgetattr(slave), settings)
        self.assertOldPair(out)


class NulInValues(Saves):
    """A 00h byte would end a value of the compiled macro early."""

    def test_no_value_carries_00h(self):
        self.dir.put('host.mac', b'; Velmir.exe version 3.5\r\n    $x = "ab\0cd"\r\n    $A = "a\0b"\r\n'
                                 b'    $P = "p\0w"\r\n; // Start of brd //\r\n'
                                 b';o$pa\0ss   #001 NAME     title\0one\r\n; // End of brd //\r\n')
        self.dir.put('ZOR.CFG', b'senddirectory s\0d\\\r\n')
        self.dir.put('cap.log', sj('NEWS :日付指定 ([RET]:news)\r\n') +
                     b'#001 NAME     title\r\n#002 BOARD    t\0wo\r\n')
        code, out, err = run(['-C', '-Lcap.log', 'host.mac'], self.dir.path, env=self.env)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 0, out)
        found = records(self.dir.get('abcd.MBC'))
        self.assertEqual([(kind, v) for kind, v, _ in found],
                         [(0x0A, variable_number(n)) for n in VARIABLES] + [(0x22, None)])
        values = {v: value for kind, v, value in found}
        self.assertEqual(values[variable_number('x')], b'abcd')
        self.assertEqual(values[variable_number('y')], b'sd\\')
        self.assertEqual(values[variable_number('A')], b'ab')
        self.assertEqual(values[variable_number('P')], b'pw')
        self.assertEqual(values[variable_number('U')], b'#001;pass')
        self.assertNotIn(b'\0', self.dir.get('abcd.MAC'))
        self.assertIn(b';o$pass    #001 NAME     title\r\n;x$________#002 BOARD    two\r\n', self.dir.get('abcd.MAC'))
        # A board line without the password column: ";o" and the title.
        self.dir.put('old.mac', b'; Velmir.exe version 3.5\r\n    $x = "efgh"\r\n; // Start of brd //\r\n'
                                b';o#0\x0004 FOUR     f\0our\r\n; // End of brd //\r\n')
        code, out, err = run(['-C', 'old.mac'], self.dir.path, env=self.env)
        self.assertEqual(code, 0, out)
        values = {v: value for kind, v, value in records(self.dir.get('efgh.MBC'))}
        self.assertEqual(values[variable_number('Z')], b'#004')
        self.assertNotIn(b'\0', self.dir.get('efgh.MAC'))


@unittest.skipIf(WINDOWS, 'POSIX device files')
class DeviceInput(Saves):
    """A device never ends: it is refused like a file that cannot be opened."""

    def test_devices_are_refused_and_a_fifo_read(self):
        os.symlink('/dev/zero', self.dir.p('zero.mac'))
        device = 'ファイルではなく装置です.\n'
        cases = [(['-C', '-L/dev/zero', 'host.mac'], sj('\n\aError: ログを読み込めません.\n/dev/zero : ' + device)),
                 (['-C', 'zero.mac'], sj('\n\aError: 設定ファイルのソースを読み込めません.\nzero.mac : ' + device)),
                 (['-C', '-L/dev/null', 'host.mac'], sj('\n\aError: ログを読み込めません.\n/dev/null : ' + device))]
        for args, tail in cases:
            with self.subTest(args=args):
                code, out, err = run(args, self.dir.path, env=self.env, timeout=10)
                self.assertEqual(code, 1, out)
                self.assertTrue(out.endswith(tail), out)
        self.assertEqual(folder_entries(self.dir.path), ['VELMIR.CFG', 'host.mac', 'zero.mac'])

        os.mkfifo(self.dir.p('fifo.mac'))
        proc = subprocess.Popen([EXE, '-C', 'fifo.mac'], cwd=self.dir.path, env=dict(os.environ, **self.env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        with open(self.dir.p('fifo.mac'), 'wb') as fifo:
            fifo.write(SETTINGS)
        out, _err = proc.communicate(timeout=10)
        self.assertEqual(proc.returncode, 0, out)
        self.assertTrue(os.path.isfile(self.dir.p('abcd.MBC')))


if __name__ == '__main__':
    unittest.main()
