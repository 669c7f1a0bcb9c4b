# SPDX-License-Identifier: GPL-2.0-or-later
"""Hostile and huge files given to the real program: each gets its message or loads, and the
window answers the window manager's ping within 2 seconds throughout."""

import base64
import os
import shutil
import subprocess
import time
import unittest

from pellarino_x import Board, GameFolderTest, Pinger, choose, click, key, screenshot, wait_dealt, wait_until

HOSTILE_FILES = os.environ.get("PELLARINO_HOSTILE_FILES", "")


class HostileTest(GameFolderTest):
    @classmethod
    def setUpClass(cls):
        cls.made = os.path.join(os.environ.get("TMPDIR", "/tmp"), "pellarino-hostile-%d" % os.getpid())
        subprocess.run([HOSTILE_FILES, cls.made], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.made, ignore_errors=True)

    def use(self, picture, settings="klein.reg"):
        pictures = picture if isinstance(picture, tuple) else (picture,)
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "wb") as f:
            for name in pictures:
                # A bitmap's pixels are a hole in the file; so they stay.
                subprocess.run(["cp", "--sparse=always", os.path.join(self.made, "Bilder", name), os.path.join(self.folder, "Bilder")],
                               check=True)
                f.write(b"Bilder\\" + name.encode() + b"\r\n")
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        shutil.copy(os.path.join(self.made, "settings", settings), self.settings)

    def start_watched(self, interval=0.5):
        self.start()
        window = self.screen.find("Memory")
        self.assertIsNotNone(window, "no window 'Memory'")
        pinger = Pinger(window.id, interval)
        pinger.start()
        self.addCleanup(pinger.stop.set)
        self.assertTrue(self.screen.settled(window))
        return window, pinger

    def turn_all(self, window):
        """"Start", then "Umdrehen" from the board's menu: every card shows its picture."""
        board = Board(self.screen, window)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        self.assertTrue(wait_dealt(self.screen, board), "dealt")
        x, y = board.centre(1)
        choose((x, y), (x + 20, y + 33), button=3)
        return board

    def finish(self, window, pinger):
        pinger.stop.set()
        pinger.join(timeout=10)
        self.assertIsNone(pinger.unanswered, "a ping went unanswered for %.1f s" % (pinger.unanswered or 0))
        self.assertLess(pinger.longest, 2.0, "longest answer to a ping: %.2f s" % pinger.longest)
        print(" longest answer to a ping %.2f s" % pinger.longest, end="", flush=True)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_each_hostile_picture_gets_its_message_or_loads_and_the_window_keeps_answering(self):
        for picture, refused in (("bombe.jpg", True), ("viele.wmf", True), ("viele.emf", True), ("riesig.bmp", True),
                                 ("katze.wmf", False)):
            with self.subTest(picture=picture):
                self.use(picture)
                window, pinger = self.start_watched()
                self.turn_all(window)
                box = self.screen.find("Pellarino", timeout=20 if refused else 3)
                if refused:
                    self.assertIsNotNone(box, "no message for " + picture)
                    time.sleep(1)  # the window keeps answering while the box is open
                    key("Return")
                    self.assertTrue(wait_until(lambda: self.screen.find("Pellarino", timeout=0.2) is None, 5))
                else:
                    self.assertIsNone(box, picture + " should load")
                self.finish(window, pinger)

    def test_metafiles_slow_to_convert_are_shown_while_the_window_answers_at_once(self):
        self.use(("langsam.wmf", "langsam.emf"))
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        # The deal's pause holds the window by design; the watch begins after it.
        self.assertTrue(wait_dealt(self.screen, board), "dealt")
        # Watched closely from "Umdrehen" on, which converts both metafiles.
        pinger = Pinger(window.id, 0.05)
        pinger.start()
        self.addCleanup(pinger.stop.set)
        x, y = board.centre(1)
        choose((x, y), (x + 20, y + 33), button=3)
        # A black square (EMF) or a black frame around white (WMF): the middle of each card is
        # black or pure white once its picture is there, never the back nor the empty card.
        middles = lambda: [self.screen.pixel(*board.centre(card)) for card in board.cards()]
        shown = lambda: all(max(p) < 80 or min(p) == 255 for p in middles())
        drawn = wait_until(shown, 20)
        screenshot(os.path.join(self.shots, "langsam.png"))
        self.assertTrue(drawn, "a picture on every card")
        self.assertEqual({max(p) < 80 for p in middles()}, {True, False}, "both pictures")
        self.assertIsNone(self.screen.find("Pellarino", timeout=0.5), "no message")
        pinger.stop.set()
        pinger.join(timeout=10)
        self.assertIsNone(pinger.unanswered)
        # Converting on the window's thread held it 0.42 s per picture; off it, answers take
        # 0.04-0.09 s here, a little more when the machine is busy.
        self.assertLess(pinger.longest, 0.25, "longest answer to a ping: %.3f s" % pinger.longest)
        print(" longest answer to a ping %.3f s" % pinger.longest, end="", flush=True)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_a_name_that_looks_like_markup_decodes_nothing_in_the_game(self):
        # A missing picture whose name carries an <img> with a JPEG in a data address: the box
        # about it shows the name as typed, so the game never decodes that JPEG itself; nor does
        # the box load an image reader for its own buttons.
        sample = os.path.join(os.path.dirname(__file__), "..", "..", "data", "Bilder", "Tiere", "Affe.jpg")
        with open(sample, "rb") as f:
            jpeg = base64.b64encode(f.read())
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "wb") as f:
            f.write(b'Bilder\\<img src="data:image/jpeg;base64,' + jpeg + b'">.jpg\r\n')
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        self.assertTrue(wait_dealt(self.screen, board), "dealt")
        x, y = board.centre(1)
        click(x, y)
        box = self.screen.find("Pellarino", timeout=10)
        screenshot(os.path.join(self.shots, "markup-name.png"))
        self.assertIsNotNone(box, "no message for the missing picture")
        with open("/proc/%d/maps" % self.proc.pid) as f:
            mapped = sorted({line.split()[-1] for line in f if "/imageformats/" in line or "libjpeg" in line})
        self.assertEqual(mapped, [])
        key("Return")
        self.assertTrue(wait_until(lambda: self.screen.find("Pellarino", timeout=0.2) is None, 5))
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_a_list_too_large_is_refused_before_it_is_read(self):
        self.use("katze.wmf")
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "r+b") as f:
            f.truncate(17 * 1024 * 1024)
        self.start()
        self.assertIsNotNone(self.screen.find("Pellarino"), "no message for the list")
        key("Return")
        window = self.screen.find("Memory")
        self.assertIsNotNone(window)
        pinger = Pinger(window.id)
        pinger.start()
        time.sleep(1)
        self.finish(window, pinger)

    def test_huge_settings_files_neither_hold_the_start_nor_get_lost(self):
        # 20 000 keys: read at once; the board of two cards applies.
        self.use("katze.wmf", "viele.reg")
        started = time.monotonic()
        window, pinger = self.start_watched()
        self.assertLess(time.monotonic() - started, 10)
        self.turn_all(window)
        self.assertIsNone(self.screen.find("Pellarino", timeout=2))
        self.finish(window, pinger)
        with open(self.settings, "rb") as f:
            self.assertIn(b'"Schluessel19999"="Wert 19999"', f.read())

        # 5 MiB: read as damaged, so the defaults apply; the file is kept beside the new one.
        self.use("katze.wmf", "riesig.reg")
        with open(self.settings, "rb") as f:
            large = f.read()
        window, pinger = self.start_watched()
        self.finish(window, pinger)
        with open(self.settings + ".bak", "rb") as f:
            self.assertEqual(f.read(), large)
        with open(self.settings, "rb") as f:
            self.assertIn(b'"Breite"=dword:00000005', f.read())


if __name__ == "__main__":
    unittest.main()
