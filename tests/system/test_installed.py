# SPDX-License-Identifier: GPL-2.0-or-later
"""The installed game: the launcher makes the user's game folder and starts the game in it."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from pellarino_x import Screen, key, wait_until

PREFIX = os.environ.get("PELLARINO_PREFIX", "")
# bin for an installed tree, games in the Debian package.
LAUNCHER = os.environ.get("PELLARINO_LAUNCHER", "bin/pellarino")


class InstalledTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(os.path.join(PREFIX, LAUNCHER)), PREFIX)
        self.tmp = tempfile.mkdtemp(prefix="pellarino-installed-")
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(self.home)
        self.folder = os.path.join(self.home, ".local", "share", "Pellarino")
        self.prefix = PREFIX
        self.screen = Screen()
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.errors.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, display=True):
        # As a desktop menu starts it: from a folder that is not the game folder, with a new user's environment.
        env = {"HOME": self.home, "PATH": "/usr/bin:/bin", "LANG": "C"}
        if display:
            env["DISPLAY"] = os.environ["DISPLAY"]
            if "XAUTHORITY" in os.environ:
                env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        self.errors = open(os.path.join(self.tmp, "stderr.txt"), "w+b")
        self.proc = subprocess.Popen([os.path.join(self.prefix, LAUNCHER)], cwd="/", env=env,
                                     stdout=subprocess.DEVNULL, stderr=self.errors)
        return self.proc

    def play_and_close(self):
        window = self.screen.find("Memory")
        self.assertIsNotNone(window, "no window 'Memory'")
        self.assertTrue(self.screen.settled(window))
        self.screen.close(window)
        self.assertEqual(self.proc.wait(timeout=20), 0)

    def read(self, *parts):
        with open(os.path.join(*parts), "rb") as f:
            return f.read()

    def test_the_first_start_makes_the_game_folder_and_later_starts_keep_the_users_changes(self):
        self.start()
        self.play_and_close()
        sample = os.path.join(self.prefix, "share", "pellarino")
        for name in ("Bilderliste.TXT", "Titelmusik.mp3", os.path.join("Bilder", "Blattteil.jpg")):
            self.assertEqual(self.read(self.folder, name), self.read(sample, name), name)
        self.assertTrue(os.path.isfile(os.path.join(self.home, ".config", "Arvelstad", "Pellarino.reg")))

        # A parent's change to the list survives the next start.
        changed = self.read(self.folder, "Bilderliste.TXT") + b";Eigene Fotos\r\n"
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "wb") as f:
            f.write(changed)
        self.start()
        self.play_and_close()
        self.assertEqual(self.read(self.folder, "Bilderliste.TXT"), changed)

    def test_removing_the_installed_sample_folder_leaves_the_users_game_folder(self):
        self.prefix = os.path.join(self.tmp, "prefix")
        shutil.copytree(PREFIX, self.prefix, symlinks=True)
        self.start()
        self.play_and_close()
        before = self.read(self.folder, "Bilderliste.TXT")
        shutil.rmtree(os.path.join(self.prefix, "share", "pellarino"))
        self.start()
        self.play_and_close()
        self.assertEqual(self.read(self.folder, "Bilderliste.TXT"), before)

    def test_a_game_folder_that_cannot_be_made_is_reported_in_german_with_exit_code_one(self):
        # .local is a file, so nothing can be made below it.
        with open(os.path.join(self.home, ".local"), "w") as f:
            f.write("im Weg")
        self.start(display=False)
        self.assertEqual(self.proc.wait(timeout=20), 1)
        self.errors.seek(0)
        self.assertIn("kann nicht angelegt werden", self.errors.read().decode("utf-8"))

        self.start()
        box = self.screen.find("Pellarino")
        self.assertIsNotNone(box, "no message box")
        self.assertIsNone(self.screen.find("Memory", timeout=0.3))
        key("Return")
        self.assertEqual(self.proc.wait(timeout=20), 1)


if __name__ == "__main__":
    unittest.main()
