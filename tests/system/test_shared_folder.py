"""The list editor as a user without root rights, in a game folder that belongs to someone else."""

import os
import resource
import shutil
import signal
import subprocess
import time
import unittest

from pellarino_x import EXE, Board, GameFolderTest, choose, key, wait_until

NOBODY = 65534


@unittest.skipUnless(os.geteuid() == 0, "needs root to start the program as another user")
class SharedFolderTest(GameFolderTest):
    """A parent's folder: the user may not write the folder, but may write the list in it."""

    def setUp(self):
        super().setUp()
        os.chmod(self.tmp, 0o755)
        os.chmod(self.folder, 0o755)  # root's folder: no new files in it for the user
        self.list = os.path.join(self.folder, "Bilderliste.TXT")
        os.chown(self.list, NOBODY, NOBODY)
        os.chmod(self.list, 0o644)
        os.makedirs(self.config)
        os.chown(self.config, NOBODY, NOBODY)
        # The program where the user may run it: the build tree may lie in a folder only its owner
        # may enter (a clone in a folder made by mktemp -d).
        self.exe = os.path.join(self.tmp, "pellarino")
        shutil.copy(EXE, self.exe)
        os.chmod(self.exe, 0o755)
        # The X server's key, readable for the user.
        self.xauth = os.path.join(self.tmp, "xauth")
        if os.environ.get("XAUTHORITY"):
            shutil.copy(os.environ["XAUTHORITY"], self.xauth)
            os.chown(self.xauth, NOBODY, NOBODY)

    def start_as_user(self, file_size_limit=None):
        env = {"PATH": "/usr/bin:/bin", "HOME": self.tmp, "DISPLAY": os.environ["DISPLAY"],
               "XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": self.config, "LANG": "C.UTF-8"}
        if os.path.exists(self.xauth):
            env["XAUTHORITY"] = self.xauth

        def limit():
            if file_size_limit is not None:
                # As on a full disk: writes beyond the limit fail instead of ending the program.
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

        self.proc = subprocess.Popen([self.exe], cwd=self.folder, env=env, user=NOBODY, group=NOBODY, extra_groups=[],
                                     preexec_fn=limit, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def add_heading_and_save(self):
        window = self.main_window()
        board = Board(self.screen, window)
        choose((20, board.menu_y), (60, board.menu_item(0)))
        editor = self.screen.find("Bilderliste bearbeiten")
        self.assertIsNotNone(editor, "editor")
        self.assertTrue(self.screen.settled(editor))
        key("shift+Tab")  # from the list to "Neue Überschrift"
        key("space")
        heading = self.screen.find("Neue Überschrift")
        self.assertIsNotNone(heading, "heading dialog")
        self.assertTrue(self.screen.settled(heading))
        subprocess.run(["xdotool", "type", "Urlaub"], check=True)
        key("Return")
        self.assertIsNotNone(self.screen.find("Pellarino"), "notice that the heading was added")
        key("Return")
        self.assertTrue(wait_until(lambda: self.screen.find("Pellarino", 0.1) is None, 5), "notice closed")
        key("Tab")  # back into the list, where Enter presses "Speichern"
        key("Return")
        return window

    def test_a_writable_list_in_a_folder_of_someone_else_is_saved(self):
        old = self.read_list()
        inode = os.stat(self.list).st_ino
        self.start_as_user()
        window = self.add_heading_and_save()
        self.assertTrue(wait_until(lambda: self.screen.find("Bilderliste bearbeiten", 0.1) is None, 5))
        new = self.read_list()
        self.assertTrue(new.startswith(old.rstrip(b"\r\n")), new)
        self.assertIn(b";Urlaub\r\n;======", new)
        self.assertEqual(os.stat(self.list).st_ino, inode, "written in place")
        self.assertEqual(sorted(os.listdir(self.folder)), ["Bilder", "Bilderliste.TXT", "Titelmusik.mp3"])
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_with_a_full_disk_the_old_list_stays_byte_for_byte_and_the_failure_is_shown(self):
        old = self.read_list()
        self.start_as_user(file_size_limit=len(old))
        window = self.add_heading_and_save()
        box = self.screen.find("Pellarino")
        self.assertIsNotNone(box, "no error box")
        key("Return")
        self.assertTrue(wait_until(lambda: self.screen.find("Bilderliste bearbeiten", 0.1) is None, 5))
        self.assertEqual(self.read_list(), old)
        self.assertEqual(sorted(os.listdir(self.folder)), ["Bilder", "Bilderliste.TXT", "Titelmusik.mp3"])
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def read_list(self):
        with open(self.list, "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
