"""Saving over symbolic links: a launcher or VELMIR.CFG that is a link into
another folder (an emulator's shared folder, say) is saved into the file the
link leads to, and the link stays a link."""
import os
import stat
import unittest

from velmir_run import CFG_35, WINDOWS, ProgramTest, run, sj

SETTINGS = b'; Velmir.exe version 3.5\r\n#main\r\n    $x = "abcd"\r\n    $A = "memo"\r\n'
OLD_CFG = b'; Velmir.exe version 3.4\r\nmachine DOS/V\r\n'
# Machine 1 (PC98), then the four arrows as a terminal sends them.
PC98_ANSWERS = [b'1', b'\x1b[D', b'\x1b[C', b'\x1b[A', b'\x1b[B']


@unittest.skipIf(WINDOWS, 'Linux symbolic links, which wine does not show to a Windows program as links')
class SaveThroughLinks(ProgramTest):
    def setUp(self):
        super().setUp()
        os.mkdir(self.dir.p('work'))
        os.mkdir(self.dir.p('shared'))
        self.env = {'PATH': self.dir.p('none')}

    def link(self, name, target):
        os.symlink(target, self.dir.p('work', name))

    def assertLinkStays(self, name, target):
        self.assertTrue(os.path.islink(self.dir.p('work', name)), name)
        self.assertEqual(os.readlink(self.dir.p('work', name)), target)

    def test_launcher_files_behind_links(self):
        # A plain run in a folder of its own gives the bytes to expect.
        os.mkdir(self.dir.p('plain'))
        for folder in ('plain', 'work'):
            self.dir.put(folder + '/VELMIR.CFG', CFG_35)
            self.dir.put(folder + '/host.mac', SETTINGS)
        code, out, _err = run(['-C', 'host.mac'], self.dir.p('plain'), env=self.env)
        self.assertEqual(code, 0, out)

        # The .MAC through a relative link, the .MBC through a chain of two,
        # one of them absolute; each target with a mode of its own.
        self.dir.put('shared/abcd.MAC', b'old source\r\n')
        self.dir.put('shared/real.MBC', b'old binary')
        os.chmod(self.dir.p('shared/abcd.MAC'), 0o640)
        os.chmod(self.dir.p('shared/real.MBC'), 0o604)
        os.symlink('real.MBC', self.dir.p('shared/abcd.MBC'))
        self.link('abcd.MAC', '../shared/abcd.MAC')
        self.link('abcd.MBC', self.dir.p('shared/abcd.MBC'))
        code, out, err = run(['-C', 'host.mac'], self.dir.p('work'), env=self.env)
        self.assertNoSanitizerReport(err)
        self.assertEqual(code, 0, out)

        self.assertLinkStays('abcd.MAC', '../shared/abcd.MAC')
        self.assertLinkStays('abcd.MBC', self.dir.p('shared/abcd.MBC'))
        self.assertTrue(os.path.islink(self.dir.p('shared/abcd.MBC')))
        source = self.dir.get('shared/abcd.MAC')
        self.assertTrue(source.startswith(b';===='), source)
        # Only the time stamp line may differ from the plain run.
        self.assertEqual([l for l in source.split(b'\r\n') if not l.startswith(b'; Made at')],
                         [l for l in self.dir.get('plain/abcd.MAC').split(b'\r\n') if not l.startswith(b'; Made at')])
        self.assertEqual(self.dir.get('shared/real.MBC'), self.dir.get('plain/abcd.MBC'))
        self.assertEqual(stat.S_IMODE(os.stat(self.dir.p('shared/abcd.MAC')).st_mode), 0o640)
        self.assertEqual(stat.S_IMODE(os.stat(self.dir.p('shared/real.MBC')).st_mode), 0o604)
        self.assertEqual(sorted(os.listdir(self.dir.p('shared'))), ['abcd.MAC', 'abcd.MBC', 'real.MBC'])
        self.assertEqual(sorted(os.listdir(self.dir.p('work'))), ['VELMIR.CFG', 'abcd.MAC', 'abcd.MBC', 'host.mac'])

    def test_tool_config_behind_a_link(self):
        self.dir.put('shared/velmir.cfg', OLD_CFG)
        self.link('VELMIR.CFG', '../shared/velmir.cfg')
        code, out, err = run(['-C'], self.dir.p('work'), keys=PC98_ANSWERS, env=self.env)
        self.assertNoSanitizerReport(err)
        # No log header: the run ends at the .MBC, after VELMIR.CFG is written.
        self.assertIn(sj('VELMIR.CFG の書き込み : "'), out)
        self.assertEqual(code, 1, out)
        self.assertLinkStays('VELMIR.CFG', '../shared/velmir.cfg')
        self.assertEqual(self.dir.get('shared/velmir.cfg'), CFG_35)
        self.assertEqual(os.listdir(self.dir.p('shared')), ['velmir.cfg'])
