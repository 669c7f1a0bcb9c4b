# SPDX-License-Identifier: GPL-2.0-or-later
"""The slow pair: two photos of 48 megapixels, as phones store them in their high-resolution
mode, on the cards of one move, turned right after the deal. The window answers the window
manager's ping throughout, both pictures show, and the pair is judged after its pause."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from pellarino_x import (Board, GameFolderTest, Pinger, WithOpenbox, choose, click, is_back, is_empty, screenshot,
                         wait_until)

BIG_PHOTOS = os.environ.get("PELLARINO_BIG_PHOTOS", "")


def helpers():
    """The decoder helpers of this build that are running."""
    helper = os.path.join(os.path.dirname(os.path.realpath(os.environ.get("PELLARINO_EXE", ""))), "pellarino-decoder")
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath("/proc/%s/exe" % pid) == helper:
                found.append(int(pid))
        except OSError:
            pass
    return found


def colour_of(pixel):
    r, g, b = pixel
    return "orange" if r > 180 and g < 180 and b < 100 else "gruen" if g > r and g > b else None


class SlowPairTest(WithOpenbox, GameFolderTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.made = tempfile.mkdtemp(prefix="pellarino-gross-")
        subprocess.run([BIG_PHOTOS, cls.made], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.made, ignore_errors=True)
        super().tearDownClass()

    def test_two_48_megapixel_photos_turned_right_after_the_deal_keep_the_window_answering(self):
        names = ("gross-orange.heic", "gross-gruen.heic")
        with open(os.path.join(self.folder, "Bilderliste.TXT"), "wb") as f:
            for name in names:
                shutil.copy(os.path.join(self.made, name), os.path.join(self.folder, "Bilder"))
                f.write(b"Bilder\\" + name.encode() + b"\r\n")
        # The smallest board, 3 x 3: each photo on four of its cards, one card left out.
        self.write_settings([("IsMusik", 0), ("IsNoDoppelt", 0), ("Breite", 3), ("Hoehe", 3),
                             ("Top", 40), ("Left", 40), ("Width", 640), ("Height", 560)])
        self.start()
        window = self.main_window()
        board = Board(self.screen, window, cols=3, rows=3)
        pinger = Pinger(window.id, 0.1)
        pinger.start()
        self.addCleanup(pinger.stop.set)
        left = self.screen.geometry(window)[0]
        choose((left + 62, board.menu_y), (left + 90, board.menu_item(0)))  # "Spiel", "Start"
        dealt = wait_until(lambda: sum(is_back(self.screen, board, c) for c in board.cards()) == 8, 10)
        screenshot(os.path.join(self.shots, "gross-ausgeteilt.png"))
        self.assertTrue(dealt, "dealt")
        # Right after the deal, while both photos are still being decoded: two cards of the first
        # column (the one left out is the last).
        click(*board.centre(1))
        click(*board.centre(2))
        colour = lambda card: colour_of(self.screen.pixel(board.centre(card)[0], board.centre(card)[1] - board.h // 4))
        shown = wait_until(lambda: colour(1) and colour(2), 20)
        screenshot(os.path.join(self.shots, "gross-paar.png"))
        self.assertTrue(shown, "both photos shown")
        pair = colour(1) == colour(2)
        # Then the pause, and its verdict: a pair leaves, two others turn back.
        if pair:
            judged = wait_until(lambda: is_empty(self.screen, board, 1) and is_empty(self.screen, board, 2), 10)
        else:
            judged = wait_until(lambda: is_back(self.screen, board, 1) and is_back(self.screen, board, 2), 10)
        self.assertTrue(judged, "the pair judged (%s)" % ("a pair" if pair else "no pair"))
        pinger.stop.set()
        pinger.join(timeout=10)
        print(" longest answer to a ping %.3f s" % pinger.longest, end="", flush=True)
        self.assertIsNone(pinger.unanswered, "a ping went unanswered for %.1f s" % (pinger.unanswered or 0))
        self.assertLess(pinger.longest, 0.25, "longest answer to a ping: %.3f s" % pinger.longest)
        self.assertTrue(helpers(), "the photos were decoded in helpers")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        self.assertTrue(wait_until(lambda: not helpers(), 5), "helpers left behind: %s" % helpers())

    def test_no_decoder_helper_outlives_a_game_that_is_killed(self):
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        left = self.screen.geometry(window)[0]
        choose((left + 62, board.menu_y), (left + 90, board.menu_item(0)))  # "Spiel", "Start"
        # The helpers start after the first paint and decode the deal's pictures.
        self.assertTrue(wait_until(lambda: helpers(), 10), "no helper started")
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)
        self.assertTrue(wait_until(lambda: not helpers(), 5), "helpers left behind: %s" % helpers())


if __name__ == "__main__":
    unittest.main()
