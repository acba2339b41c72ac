"""Runs the editor in a pseudo-terminal the way a user would: a temporary
folder with the two configuration files, keys typed about 0.1 s apart, the
screen output collected, and the terminal's settings compared before and
after."""
import fcntl
import os
import signal
import struct
import subprocess
import termios
import threading
import time

import velmir_run
from velmir_run import ZOR_CFG, sj

EXE = os.environ['VELMIR_EXE']


# Cursor keys as a terminal sends them.
UP, DOWN, RIGHT, LEFT = '\x1b[A', '\x1b[B', '\x1b[C', '\x1b[D'
KEY_GAP = 0.1


def lines(*rows):
    return b''.join(sj(r) + b'\r\n' for r in rows)


def host1_source(codes='RM YY ZY', boards=(';o$________0001 MAIN     メインボード',
                                           ';x$________0003 CHAT     雑談')):
    return lines(
        ';=================================', '; Velmir.exe version 3.5', '; << hst1.mac >>',
        '; Made at 1996/05/03 09:07:05', ';=================================',
        '; // Start of macro //', '#main',
        '    $x = "hst1"', '    $y = "send\\\\"', '    $z = "%s"' % codes,
        '    $A = "自動運転中です"', '    $B = "終了"', '    $C = ""',
        '', '    $I = ""', '    $P = ""', '',
        '    $k = ""', '    $L = ""', '    $M = ""', '    $J = "TEL"',
        '    macro("Velmir.mbc")', '; // End of macro //',
        '; // Start of brd //', *boards, '; // End of brd //')


class Folder(velmir_run.Folder):
    """A temporary folder with VELMIR.CFG, ZOR.CFG and the folders they
    name; a file is read in whatever letter case the program gave it, and
    one that is missing reads as None."""

    def __init__(self, zor=ZOR_CFG):
        super().__init__()
        self.add_terminal_files(zor)

    def get(self, name):
        found = self.find(name)
        if found is None:
            return None
        return super().get(os.path.relpath(found, self.path))


def stty_settings(fd):
    return subprocess.run(['stty', '-g'], stdin=fd, stdout=subprocess.PIPE, check=True).stdout


class Session:
    """The program on the slave side of a fresh pseudo-terminal (80 x 25),
    which is its controlling terminal, so that Ctrl-C works as typed."""

    def __init__(self, folder, args=('host1',), locale='C.UTF-8', size=(25, 80), term='xterm', stdin=None,
                 env=None, preexec=None):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack('HHHH', size[0], size[1], 0, 0))
        self.stty_before = stty_settings(self.slave)
        full_env = dict(os.environ, LC_ALL=locale, TERM=term)
        full_env.update(env or {})
        # A value of None takes the variable out of the program's environment.
        env = {name: value for name, value in full_env.items() if value is not None}
        slave = self.slave

        def controlling_terminal():
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            if preexec:
                preexec()

        self.proc = subprocess.Popen([EXE, *args], cwd=folder.path, stdin=slave if stdin is None else stdin,
                                     stdout=slave, stderr=slave,
                                     env=env, preexec_fn=controlling_terminal)
        self.output = bytearray()
        self.seen = 0  # expect() looks only after what it found last
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                self.output += data
            self.answer()

    def answer(self):
        """What the terminal does on new output; a real one may answer."""

    def text(self):
        with self.lock:
            return bytes(self.output)

    def expect(self, needle, timeout=10.0):
        """Waits until the output after the last match holds `needle` (text
        in the terminal's encoding, or bytes)."""
        if isinstance(needle, str):
            needle = needle.encode('utf-8')
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            exited = self.proc.poll() is not None
            if exited:
                time.sleep(0.1)
            at = self.text().find(needle, self.seen)
            if at >= 0:
                self.seen = at + len(needle)
                return
            if exited:
                break
            time.sleep(0.02)
        raise AssertionError('%r not seen; output ends with %r' % (needle, self.text()[-600:]))

    def type(self, *keys):
        for key in keys:
            os.write(self.master, key.encode('utf-8') if isinstance(key, str) else key)
            time.sleep(KEY_GAP)

    def wait(self, timeout=10.0):
        code = self.proc.wait(timeout)
        time.sleep(0.1)  # the last output
        return code

    def stty_after(self):
        return stty_settings(self.slave)

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        os.close(self.slave)
        os.close(self.master)
        self.reader.join(2)
