# SPDX-License-Identifier: GPL-2.0-or-later
"""The installer under Wine, as a parent without administrator rights runs it: installed silently
into %LOCALAPPDATA%\\Programs\\Pellarino with a Start menu entry and an entry in the list of
installed apps; the installed game plays a move; installing again keeps the game folder and the
settings; removing the game takes the program and its entries and leaves the parent's photos,
list and settings."""

import glob
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from pellarino_x import click, face_up, wait_until  # noqa: E402
from wine_prefix import WINE_RUN, WinePrefixTest  # noqa: E402

INSTALLER = os.environ.get("PELLARINO_WINDOWS_INSTALLER", "")
VERSION = os.environ.get("PELLARINO_VERSION", "")
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellarino"
SETTINGS_KEY = r"HKCU\Software\Arvelstad\Pellarino"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class InstallerTest(WinePrefixTest):
    def setUp(self):
        self.assertTrue(os.path.isfile(INSTALLER), INSTALLER)
        super().setUp()
        users = glob.glob(os.path.join(self.env["PELLARINO_WINEPREFIX"], "drive_c", "users", "*", "AppData"))
        self.assertEqual(len(users), 1, users)
        self.appdata = users[0]
        self.program = os.path.join(self.appdata, "Local", "Programs", "Pellarino")
        self.game_folder = os.path.join(self.appdata, "Local", "Pellarino")
        self.start_entry = os.path.join(self.appdata, "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Pellarino.lnk")

    def wine(self, *args, timeout=300):
        return subprocess.run([WINE_RUN, *args], env=self.env, capture_output=True, timeout=timeout, check=False)

    def values(self, key):
        """The values under a registry key, by name (None when the key is not there)."""
        out = self.wine("reg", "query", key)
        if out.returncode != 0:
            return None
        text = out.stdout.decode("utf-8", "replace")
        return {m.group(1): m.group(3).strip() for m in re.finditer(r"^\s+(\w+)\s+(REG_\w+)\s*(.*)$", text, re.M)}

    def install(self):
        self.assertEqual(self.wine(INSTALLER, "/S").returncode, 0)
        self.assertTrue(os.path.isfile(os.path.join(self.program, "Pellarino.exe")))
        self.assertTrue(os.path.isfile(os.path.join(self.program, "Programm", "pellarino.exe")))

    def play_a_move(self):
        s, window = self.start_game(os.path.join(self.program, "Pellarino.exe"))
        board = self.deal(s, window)
        click(*board.centre(1))
        self.assertTrue(face_up(s, board, 1), "the first card shows its picture")
        click(*board.centre(2))
        self.assertTrue(face_up(s, board, 2), "the second card shows its picture")
        s.close(window)
        self.assertEqual(self.proc.wait(timeout=60), 0)

    def test_installs_plays_is_installed_over_and_goes_leaving_the_parents_photos_and_settings(self):
        self.install()
        self.assertTrue(os.path.isfile(self.start_entry), "no Start menu entry")
        entry = self.values(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "not in the list of installed apps")
        self.assertEqual(entry["DisplayName"], "Pellarino")
        self.assertEqual(entry["DisplayVersion"], VERSION)
        self.assertEqual(entry["Publisher"], "Arvelstad Spielwerkstatt")
        self.assertIn("Pellarino.exe", entry["DisplayIcon"])
        self.assertIn("Deinstallieren.exe", entry["UninstallString"])
        self.assertGreater(int(entry["EstimatedSize"], 16), 10000, "size in KiB")

        self.play_a_move()
        photos = sorted(os.listdir(os.path.join(self.game_folder, "Bilder")))
        self.assertTrue(photos, "the game folder made from the sample one")
        settings = self.values(SETTINGS_KEY)
        self.assertIn("Breite", settings)

        # A parent's own photo and list, then the installer once more (as a newer version would).
        shutil.copy(os.path.join(self.game_folder, "Bilder", photos[0]), os.path.join(self.game_folder, "Bilder", "Eigenes.jpg"))
        with open(os.path.join(self.game_folder, "Bilderliste.TXT"), "ab") as f:
            f.write(b"Bilder\\Eigenes.jpg\r\n")
        listed = read(os.path.join(self.game_folder, "Bilderliste.TXT"))
        # A file an older version had and this one does not: it goes with the old program.
        stale = os.path.join(self.program, "Programm", "veraltet.dll")
        with open(stale, "wb") as f:
            f.write(b"MZ")
        self.install()
        self.assertFalse(os.path.exists(stale), "an older version's file left beside the new ones")
        self.assertEqual(read(os.path.join(self.game_folder, "Bilderliste.TXT")), listed)
        self.assertIn("Eigenes.jpg", os.listdir(os.path.join(self.game_folder, "Bilder")))
        self.assertEqual(self.values(SETTINGS_KEY), settings)

        # Removed as from Windows' settings, silently: the uninstaller hands over to a copy of
        # itself and returns at once, so the program's going is waited for.
        self.assertEqual(self.wine(os.path.join(self.program, "Deinstallieren.exe"), "/S").returncode, 0)
        self.assertTrue(wait_until(lambda: not os.path.exists(self.program), 60), os.listdir(self.program) if os.path.exists(self.program) else "")
        self.assertFalse(os.path.exists(self.start_entry), "Start menu entry left")
        self.assertIsNone(self.values(UNINSTALL_KEY), "entry left in the list of installed apps")
        self.assertEqual(read(os.path.join(self.game_folder, "Bilderliste.TXT")), listed)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game_folder, "Bilder"))), sorted(photos + ["Eigenes.jpg"]))
        self.assertEqual(self.values(SETTINGS_KEY), settings)


if __name__ == "__main__":
    unittest.main()
