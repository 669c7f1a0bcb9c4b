# SPDX-License-Identifier: GPL-2.0-or-later
"""The Windows game under Wine, unpacked from its zip as a parent would, in an X server under a
window manager: it prepares its game folder, deals, turns a card, keeps its settings in the
registry and ends with exit code 0; it shows a photo of every format the Linux game shows but
HEIC (which needs Windows' own extensions, which Wine lacks), each decoded in a decoder helper
that goes with the game, and the about window's picture."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from pellarino_x import choose, click, face_up, is_back, screenshot, wait_until  # noqa: E402
from wine_prefix import WINE_RUN, WinePrefixTest  # noqa: E402

ZIP = os.environ.get("PELLARINO_WINDOWS_ZIP", "")
KEY = r"HKCU\Software\Arvelstad\Pellarino"
# One plain colour a format (ImageMagick writes them), none the back's blue; the HEIC fails.
FORMATS = (("rot.png", (230, 30, 30)), ("orange.jpg", (250, 150, 20)), ("gelb.tif", (240, 230, 30)),
           ("braun.bmp", (120, 60, 20)), ("weiss.gif", (250, 250, 250)), ("gruen.webp", (30, 200, 40)),
           ("tuerkis.avif", (20, 210, 210)), ("lila.heic", (200, 40, 200)))
NAMES = {"IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height", "IsZuschneiden"}


class WineGameTest(WinePrefixTest):
    def setUp(self):
        self.assertTrue(os.path.isfile(ZIP), ZIP)
        super().setUp()
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(self.tmp)
        self.top = os.path.join(self.tmp, os.path.basename(ZIP)[: -len(".zip")])
        self.shots = os.environ.get("PELLARINO_SHOTS", os.path.join(self.tmp, "shots"))
        os.makedirs(self.shots, exist_ok=True)

    def game_folder(self):
        users = glob.glob(os.path.join(self.env["PELLARINO_WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local"))
        self.assertEqual(len(users), 1, users)
        return os.path.join(users[0], "Pellarino")

    def reg_add(self, name, value):
        subprocess.run([WINE_RUN, "reg", "add", KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f"], env=self.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def registry(self):
        """The values under the program's key, by name: (type, value)."""
        out = subprocess.run([WINE_RUN, "reg", "query", KEY], env=self.env, capture_output=True, check=False).stdout.decode("utf-8", "replace")
        return {m.group(1): (m.group(2), int(m.group(3), 16)) for m in re.finditer(r"^\s+(\w+)\s+(REG_\w+)\s+0x([0-9a-fA-F]+)", out, re.M)}

    def test_the_unpacked_game_starts_plays_and_keeps_its_settings_in_the_registry(self):
        s, window = self.start_game(os.path.join(self.top, "Pellarino.exe"))
        screenshot(os.path.join(self.shots, "wine-start.png"))

        # The launcher made the game folder from the sample one.
        folders = glob.glob(os.path.join(self.env["PELLARINO_WINEPREFIX"], "drive_c", "users", "*", "AppData", "Local", "Pellarino"))
        self.assertEqual(len(folders), 1, "game folder under %LOCALAPPDATA%")
        self.assertTrue(os.path.isfile(os.path.join(folders[0], "Bilderliste.TXT")))

        # "Spiel" -> "Start" deals; a card turned shows its picture.
        board = self.deal(s, window)
        click(*board.centre(1))
        self.assertTrue(face_up(s, board, 1), "the card shows its picture")
        screenshot(os.path.join(self.shots, "wine-turned.png"))

        # A new window size, then the close box: the program ends well and stores its settings.
        self.assertTrue(s.resize(window, 800, 650), "resized")
        s.close(window)
        self.assertEqual(self.proc.wait(timeout=60), 0)
        self.assertTrue(wait_until(lambda: not self.running(b"pellarino-decoder.exe"), 10), "decoder helpers outlive the game")

        values = self.registry()
        self.assertEqual(set(values), NAMES)
        self.assertTrue(all(kind == "REG_DWORD" for kind, _ in values.values()), values)
        self.assertEqual((values["Breite"][1], values["Hoehe"][1]), (5, 4))
        # The window's outer size as Windows has it: its caption counts, which the window manager
        # draws in Wine's stead, so the height is a little more than the X window's.
        self.assertEqual(values["Width"][1], 800)
        self.assertTrue(650 <= values["Height"][1] <= 700, values["Height"])

    def test_a_photo_of_every_format_shows_a_heic_names_what_windows_lacks_and_the_about_window_has_its_picture(self):
        # The parent's own game folder, made before the first start from the sample one with a
        # list of its own: the game takes it as it is.
        folder = self.game_folder()
        shutil.copytree(os.path.join(self.top, "Beispiel"), folder)
        with open(os.path.join(folder, "Bilderliste.TXT"), "wb") as f:
            f.write(b";Formate\r\n;=======\r\n")
            for name, colour in FORMATS:
                subprocess.run(["convert", "-size", "64x48", "xc:rgb(%d,%d,%d)" % colour, os.path.join(folder, "Bilder", name)], check=True)
                f.write(b"Bilder\\" + name.encode() + b"\r\n")
        for name, value in (("IsMusik", 0), ("IsNoDoppelt", 1), ("Breite", 4), ("Hoehe", 4)):
            self.reg_add(name, value)
        s, window = self.start_game(os.path.join(self.top, "Pellarino.exe"))
        board = self.deal(s, window, cols=4, rows=4)

        # "Umdrehen" in the board's menu: the pictures show, the HEIC's two cards stay face down,
        # and one box says why (its text is the Windows tests' matter).
        x, y = board.centre(1)
        choose((x, y), (x + 20, y + 33), button=3)
        box = s.find("Pellarino", timeout=30)
        self.assertIsNotNone(box, "no message for the HEIC photo")
        screenshot(os.path.join(self.shots, "wine-formate-box.png"))
        s.close(box)
        faces = lambda: [s.pixel(*board.centre(c)) for c in board.cards() if not is_back(s, board, c)]
        self.assertTrue(wait_until(lambda: len(faces()) == 14, 30), "every card but the HEIC's face up")
        screenshot(os.path.join(self.shots, "wine-formate.png"))
        shown = sorted(faces())
        for name, colour in FORMATS[:-1]:
            near = [p for p in shown if all(abs(a - b) < 24 for a, b in zip(p, colour))]
            self.assertEqual(len(near), 2, "%s: %s in %s" % (name, colour, shown))

        # The about window ("?" in the menu): its picture is drawn, not the panel's plain grey.
        click(180, board.menu_y)
        about = s.find("Info", timeout=30)
        self.assertIsNotNone(about, "about window")
        self.assertTrue(s.settled(about, timeout=30), "about window never settled")
        ax, ay, _, _ = s.geometry(about)
        colours = {s.pixel(ax + 12 + 8 * i, ay + 12 + 8 * j) for i in range(8) for j in range(8)}
        screenshot(os.path.join(self.shots, "wine-info.png"))
        self.assertGreater(len(colours), 8, "the about window's picture is missing")
        s.close(about)
        self.assertTrue(wait_until(lambda: s.find("Info", 0.1) is None, 10), "about window still open")

        # Every format shown, and the game itself has loaded no decoder (Wine maps a DLL from
        # its file, so the game's maps name each one it loaded).
        games = self.running(b"pellarino.exe")
        self.assertEqual(len(games), 2, games)
        decoders = re.compile(r"(libjpeg-62|libheif|libdav1d|libtiff|libwebp\w*|libzlib1|windowscodecs)\.dll|/imageformats/", re.I)
        for pid in games:
            with open("/proc/%d/maps" % pid) as f:
                loaded = sorted({m.group(0) for m in decoders.finditer(f.read())})
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0].decode("utf-8", "replace")
            self.assertEqual(loaded, [], "decoders in the process of " + program)

        # The game and its launcher killed (not Wine's wrapper around them): the decoder helpers
        # go with them.
        self.assertTrue(self.running(b"pellarino-decoder.exe"), "no decoder helper ran")
        for pid in games:
            os.kill(pid, signal.SIGKILL)
        self.proc.wait(timeout=30)
        self.assertTrue(wait_until(lambda: not self.running(b"pellarino-decoder.exe"), 10), "decoder helpers outlive the killed game")


if __name__ == "__main__":
    unittest.main()
