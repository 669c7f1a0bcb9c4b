# SPDX-License-Identifier: GPL-2.0-or-later
"""The threaded picture pipeline under stress, in the real program: the largest board with
hundreds of photos, turned, resized, dealt anew and given a new size while the photos are being
decoded, and closed in the middle of it. It must neither die nor hang, and draw every photo."""

import os
import subprocess
import time
import unittest

from pellarino_x import Board, GameFolderTest, Pinger, choose, is_back, key, screenshot, wait_until, xdotool

STRESS_PHOTOS = os.environ.get("PELLARINO_STRESS_PHOTOS", "")
PHOTOS = int(os.environ.get("PELLARINO_STRESS_COUNT", "400"))
# The sanitizer builds run several times slower.
PATIENCE = float(os.environ.get("PELLARINO_STRESS_PATIENCE", "120"))


class StressTest(GameFolderTest):
    def setUp(self):
        super().setUp()
        subprocess.run([STRESS_PHOTOS, self.folder, str(PHOTOS)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.write_settings([("IsMusik", 0), ("IsNoDoppelt", 0), ("Breite", 50), ("Hoehe", 45), ("Top", 0), ("Left", 0),
                             ("Width", 1200), ("Height", 1000)])

    def start(self):
        # Its standard error reaches the test's output: a sanitizer's report, or the crash report.
        return super().start(stderr=None)

    def alive(self):
        self.assertIsNone(self.proc.poll(), "the program is gone")

    def menu(self, board, menu_x, item):
        choose((menu_x, board.menu_y), (menu_x + 30, board.menu_item(item)))

    def turn_all(self, board):
        self.menu(board, 62, 1)  # "Spiel" -> "Alle umdrehen"

    def deal(self, board):
        self.menu(board, 62, 0)  # "Spiel" -> "Start"

    def resize(self, window, sizes, pause):
        for width, height in sizes:
            xdotool("windowsize", window.id, width, height)
            time.sleep(pause)

    def all_drawn(self, window, cols, rows):
        board = Board(self.screen, window, cols, rows)
        return all(not is_back(self.screen, board, card) for card in board.cards())

    def test_the_largest_board_of_photos_survives_turning_resizing_dealing_and_closing(self):
        self.start()
        window = self.screen.find("Memory", timeout=PATIENCE)
        self.assertIsNotNone(window, "no window 'Memory'")
        pinger = Pinger(window.id)
        pinger.start()
        self.addCleanup(pinger.stop.set)
        time.sleep(1)
        board = Board(self.screen, window, 50, 45)

        # Dealt, every photo up, and resized while they are decoded; quick resizes after.
        self.deal(board)
        time.sleep(1)
        self.turn_all(board)
        self.resize(window, [(900, 800), (1100, 950), (1000, 900)], 0.3)
        self.resize(window, [(950 + 10 * i, 850 + 10 * i) for i in range(12)], 0.03)
        self.resize(window, [(1200, 1000)], 0.5)
        self.alive()
        # Face down and up again while decodings still run.
        board = Board(self.screen, window, 50, 45)
        self.turn_all(board)
        self.turn_all(board)
        # A new deal in the middle of decoding.
        self.deal(board)
        time.sleep(0.2)
        self.turn_all(board)
        self.alive()

        # A new board size in the middle of decoding, then every photo of it drawn.
        self.deal(board)
        time.sleep(1)
        self.turn_all(board)
        self.menu(board, 120, 2)  # "Einstellungen" -> " Größe ..."
        size = self.screen.find("Abmessungen", timeout=PATIENCE)
        self.assertIsNotNone(size, "size dialog")
        self.assertTrue(self.screen.settled(size, PATIENCE))
        # The focus starts on "Abbrechen"; "OK" and the two fields follow in the tab order.
        for keys in (["Tab", "Tab", "ctrl+a"], "30", ["Tab", "ctrl+a"], "20"):
            if isinstance(keys, list):
                for name in keys:
                    key(name)
            else:
                xdotool("type", keys)
        key("Return")
        self.assertTrue(wait_until(lambda: self.screen.find("Abmessungen", timeout=0.1) is None, PATIENCE))
        self.alive()
        board = Board(self.screen, window, 30, 20)
        self.deal(board)
        time.sleep(1)
        self.turn_all(board)
        drawn = wait_until(lambda: self.all_drawn(window, 30, 20), PATIENCE, step=0.5)
        screenshot(os.path.join(self.shots, "stress.png"))
        self.assertTrue(drawn, "every photo of the 30 x 20 board is drawn")

        # Closed while the photos of a new deal are being decoded.
        self.turn_all(board)
        self.deal(board)
        time.sleep(0.5)
        self.turn_all(board)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(timeout=PATIENCE), 0)
        pinger.stop.set()
        pinger.join(timeout=10)
        print(" longest answer to a ping %.2f s" % pinger.longest, end="", flush=True)
        self.assertIsNone(pinger.unanswered, "a ping went unanswered for %.1f s" % (pinger.unanswered or 0))


if __name__ == "__main__":
    unittest.main()
