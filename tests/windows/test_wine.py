# SPDX-License-Identifier: GPL-2.0-or-later
"""The Windows game under Wine, unpacked from its zip as a parent would, in an X server under a
window manager: it prepares its game folder, deals, turns a card, keeps its settings in the
registry and ends with exit code 0."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from pellarino_x import Board, Screen, WithOpenbox, choose, click, face_up, screenshot, wait_dealt, wait_until  # noqa: E402

ZIP = os.environ.get("PELLARINO_WINDOWS_ZIP", "")
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-run")
KEY = r"HKCU\Software\Arvelstad\Pellarino"
NAMES = {"IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height", "IsZuschneiden"}


class WineGameTest(WithOpenbox, unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(ZIP), ZIP)
        self.tmp = tempfile.mkdtemp(prefix="pellarino-wine-")
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(self.tmp)
        self.top = os.path.join(self.tmp, os.path.basename(ZIP)[: -len(".zip")])
        self.env = dict(os.environ, PELLARINO_WINEPREFIX=os.path.join(self.tmp, "wine"))
        # Wine makes its prefix on the first start; that is not the game's time.
        subprocess.run([WINE_RUN, "wineboot", "--init"], env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.shots = os.environ.get("PELLARINO_SHOTS", os.path.join(self.tmp, "shots"))
        os.makedirs(self.shots, exist_ok=True)
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        subprocess.run(["wineserver", "-k"], env=dict(self.env, WINEPREFIX=self.env["PELLARINO_WINEPREFIX"]), check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def registry(self):
        """The values under the program's key, by name: (type, value)."""
        out = subprocess.run([WINE_RUN, "reg", "query", KEY], env=self.env, capture_output=True, check=False).stdout.decode("utf-8", "replace")
        return {m.group(1): (m.group(2), int(m.group(3), 16)) for m in re.finditer(r"^\s+(\w+)\s+(REG_\w+)\s+0x([0-9a-fA-F]+)", out, re.M)}

    def test_the_unpacked_game_starts_plays_and_keeps_its_settings_in_the_registry(self):
        self.proc = subprocess.Popen([WINE_RUN, os.path.join(self.top, "Pellarino.exe")], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s = Screen()
        window = s.find("Memory", timeout=120)
        self.assertIsNotNone(window, "no game window")
        self.assertTrue(s.settled(window, timeout=30), "window never settled")
        screenshot(os.path.join(self.shots, "wine-start.png"))

        # The launcher made the game folder from the sample one.
        folders = glob.glob(os.path.join(self.env["PELLARINO_WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "Pellarino"))
        self.assertEqual(len(folders), 1, "game folder under %LOCALAPPDATA%")
        self.assertTrue(os.path.isfile(os.path.join(folders[0], "Bilderliste.TXT")))

        # "Spiel" -> "Start" deals; a card turned shows its picture.
        board = Board(s, window)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        self.assertTrue(wait_dealt(s, board, timeout=30), "dealt backs")
        click(*board.centre(1))
        self.assertTrue(face_up(s, board, 1), "the card shows its picture")
        screenshot(os.path.join(self.shots, "wine-turned.png"))

        # A new window size, then the close box: the program ends well and stores its settings.
        self.assertTrue(s.resize(window, 800, 650), "resized")
        s.close(window)
        self.assertEqual(self.proc.wait(timeout=60), 0)

        values = self.registry()
        self.assertEqual(set(values), NAMES)
        self.assertTrue(all(kind == "REG_DWORD" for kind, _ in values.values()), values)
        self.assertEqual((values["Breite"][1], values["Hoehe"][1]), (5, 4))
        # The window's outer size as Windows has it: its caption counts, which the window manager
        # draws in Wine's stead, so the height is a little more than the X window's.
        self.assertEqual(values["Width"][1], 800)
        self.assertTrue(650 <= values["Height"][1] <= 700, values["Height"])


if __name__ == "__main__":
    unittest.main()
