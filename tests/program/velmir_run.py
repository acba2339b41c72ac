"""Runs the built executable in temporary folders for the whole-program tests."""
import os
import pwd
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

EXE = os.environ.get('VELMIR_EXE', '')
# The Windows build runs under wine (tools/wine-run): what only Linux has is
# skipped there.
WINDOWS = os.environ.get('VELMIR_HOST') == 'windows'
CFG_35 = b'; Velmir.exe version 3.5\r\n\r\nmachine\t\tPC98\r\nkey_left\t8\r\nkey_right\t12\r\nkey_up\t\t11\r\nkey_down\t10\r\n'
ZOR_CFG = b'senddirectory send\\\r\nmacrodirectory mac\\\r\n'


def file_size_limit(size):
    """preexec_fn: files may not grow beyond `size` bytes, as after `ulimit -f`
    in a shell. SIGXFSZ keeps its default action there: the test runner's
    Python ignores it, and the child would inherit that and hide a program
    that dies of it. Under wine the signal is no part of the Windows
    program's world but would end wine's own processes at the limit, so
    there it stays ignored and only the failed write is tested."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if WINDOWS else signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return apply


def sj(text):
    """The program's bytes for a text written here in UTF-8."""
    return text.encode('cp932')


# The host's causes as the last line of a failure report names them.
CAUSES = {
    'missing': 'ファイルまたはフォルダがありません.',
    'permission': 'アクセスが許可されていません.',
    'full': 'ディスクの空きがありません (容量または割り当ての上限).',
    'folder': 'フォルダです.',
    'too large': 'ファイルが大きすぎます.',
    'io': '入出力エラーです.',
    'device': 'ファイルではなく装置です.',
}


# A write past the file-size limit: EFBIG on Linux; wine reports it to the
# Windows program as a failure of the device.
FILE_SIZE_CAUSE = 'io' if WINDOWS else 'too large'


def unprivileged_user(test):
    """The uid and gid to run the program as: "nobody" when the tests run as
    root (root may write anywhere), else the tester's own. Skips the test
    when root has no such user."""
    if os.geteuid() != 0:
        return os.geteuid(), os.getegid()
    try:
        user = pwd.getpwnam('nobody')
    except KeyError:
        test.skipTest('running as root and there is no user "nobody" to run the program as')
    return user.pw_uid, user.pw_gid


def become(uid, gid):
    """A preexec_fn that runs the program as uid and gid (nothing when they
    are the tester's own)."""
    def apply():
        if os.geteuid() != uid:
            os.setgroups([])
            os.setgid(gid)
            os.setuid(uid)
    return apply


def cause_line(path, cause):
    """The last line of a failure report: the file as shown (bytes) and the
    host's cause (a key of CAUSES)."""
    return path + sj(' : ' + CAUSES[cause] + '\n')


class Folder:
    """A temporary folder with helpers to put and read files."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='velmir-prog-')

    def cleanup(self):
        for root, dirs, _files in os.walk(self.path):
            for d in dirs:
                os.chmod(os.path.join(root, d), 0o700)
        shutil.rmtree(self.path, ignore_errors=True)

    def p(self, *parts):
        return os.path.join(self.path, *parts)

    def put(self, name, data):
        full = self.p(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'wb') as f:
            f.write(data)
        return full

    def get(self, name):
        with open(self.p(name), 'rb') as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.p(name))

    def find(self, name):
        """The file of that name in any letter case, or None."""
        directory, base = os.path.split(name)
        for entry in os.listdir(self.p(directory)):
            if entry.lower() == base.lower():
                return self.p(directory, entry)
        return None

    def listing(self, directory):
        return sorted(os.listdir(self.p(directory)))

    def add_terminal_files(self, zor=ZOR_CFG):
        """VELMIR.CFG, ZOR.CFG and the folders ZOR.CFG names (mac, send)."""
        os.mkdir(self.p('mac'))
        os.mkdir(self.p('send'))
        self.put('VELMIR.CFG', CFG_35)
        self.put('ZOR.CFG', zor)
        return self


def linux_paths(out):
    """Under wine the folders of a test are Z: paths: the full paths the
    program shows are put back into the Linux form that the tests expect
    (Z:\\tmp\\x/y.cfg is /tmp/x/y.cfg)."""
    return re.sub(rb'[Zz]:(\\[^"\r\n]*)', lambda m: m.group(1).replace(b'\\', b'/'), out)


# Keys that find the program still busy with the last one arrive together
# and make one two-byte key, as on DOS; under wine the program takes longer.
KEY_PAUSE = 0.3 if WINDOWS else 0.1


def run(args, cwd, keys=(), env=None, exe=EXE, timeout=30, pause=KEY_PAUSE, preexec_fn=None):
    """Runs velmir with standard input from a pipe. `keys` is a list of byte
    strings, each written after a pause, so that each arrives on its own;
    `env` adds variables to the environment (None removes one).
    Returns (exit code, stdout bytes, stderr bytes)."""
    full_env = dict(os.environ)
    full_env.setdefault('PATH', '/usr/bin:/bin')
    # A value of None takes the variable out of the program's environment.
    for name, value in (env or {}).items():
        if value is None:
            full_env.pop(name, None)
        else:
            full_env[name] = value
    proc = subprocess.Popen([exe] + list(args), cwd=cwd, env=full_env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)

    # The first key goes in once the program has shown that it runs: one
    # that starts slowly (under wine) would find the keys bunched together.
    started = threading.Event()

    def feed():
        try:
            if keys:
                started.wait(timeout)
            for k in keys:
                time.sleep(pause)
                proc.stdin.write(k)
                proc.stdin.flush()
            time.sleep(pause)
            proc.stdin.close()
        except (BrokenPipeError, ValueError):
            pass

    # communicate() would close standard input at once: read both outputs
    # in threads while the keys go in at their own pace.
    chunks = {'out': [], 'err': []}

    def drain(stream, key):
        while True:
            data = stream.read1(65536)
            if not data:
                break
            chunks[key].append(data)
            started.set()
        started.set()

    threads = [threading.Thread(target=feed),
               threading.Thread(target=drain, args=(proc.stdout, 'out')),
               threading.Thread(target=drain, args=(proc.stderr, 'err'))]
    for t in threads:
        t.start()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        for t in threads:
            t.join()
        raise AssertionError(f'velmir {args} did not end within {timeout} s; output: {b"".join(chunks["out"])!r}')
    for t in threads:
        t.join()
    out, err = b''.join(chunks['out']), b''.join(chunks['err'])
    if WINDOWS:
        out = linux_paths(out)
    try:
        proc.stdin.close()  # still open when the program ended before taking every key
    except BrokenPipeError:
        pass
    proc.stdout.close()
    proc.stderr.close()
    return proc.returncode, out, err


class ProgramTest(unittest.TestCase):
    """Base class: a fresh folder per test and a check that the executable exists."""

    def setUp(self):
        if not EXE or not os.path.exists(EXE):
            self.skipTest('VELMIR_EXE does not name the built executable')
        self.dir = Folder()

    def tearDown(self):
        self.dir.cleanup()

    def assertNoSanitizerReport(self, err):
        self.assertNotIn(b'AddressSanitizer', err)
        self.assertNotIn(b'runtime error:', err)
