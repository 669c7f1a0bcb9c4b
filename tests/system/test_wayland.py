# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program in a Wayland session: it runs natively on Wayland, deals, plays a pair and
closes with exit code 0; as the compositor does not tell a client where its window is, the
stored Top and Left stay as they were, while the size is stored.

The compositor is weston with its kiosk shell, which gives the window the whole output. Weston
runs nested in the test's X server (its X11 backend) rather than headless, so that xdotool's
clicks reach it as the seat's pointer; the program itself speaks only Wayland."""

import os
import signal
import subprocess
import tempfile
import time
import unittest

from pellarino_x import Board, GameFolderTest, choose, click, is_back, is_empty, park_pointer, screenshot, settings_file, wait_until

OUTPUT = (800, 600)


class WaylandTest(GameFolderTest):
    def setUp(self):
        super().setUp()
        self.runtime = tempfile.mkdtemp(prefix="pellarino-xdg-")
        os.chmod(self.runtime, 0o700)
        self.socket = "pellarino-%d" % os.getpid()
        self.weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--width=%d" % OUTPUT[0], "--height=%d" % OUTPUT[1],
             "--socket=" + self.socket, "--idle-time=0"],
            env=dict(os.environ, XDG_RUNTIME_DIR=self.runtime), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_weston)
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), 10):
            raise unittest.SkipTest("weston did not start")
        self.output = wait_until(lambda: next((w for _, w in self.screen.windows() if tuple(self.screen.geometry(w)[2:]) == OUTPUT), None), 10)
        self.assertIsNotNone(self.output, "weston's output window")

    def stop_weston(self):
        self.weston.terminate()
        self.weston.wait(timeout=10)

    def start_on_wayland(self):
        """As a Wayland session starts it: the session type says Wayland, and X is there too."""
        env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=os.path.join(self.tmp, "cache"), XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.socket,
                   XDG_SESSION_TYPE="wayland", SDL_AUDIODRIVER="dummy")
        env.pop("QT_QPA_PLATFORM", None)
        self.proc = subprocess.Popen([os.environ["PELLARINO_EXE"]], cwd=self.folder, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)

    def test_the_game_plays_natively_and_keeps_its_stored_place(self):
        os.makedirs(os.path.dirname(self.settings), exist_ok=True)
        with open(self.settings, "wb") as f:
            f.write(settings_file([("IsMusik", 0), ("IsNoDoppelt", 1), ("Breite", 5), ("Hoehe", 4), ("Top", 40), ("Left", 50),
                                   ("Width", 700), ("Height", 520)]))
        self.start_on_wayland()
        # The menu bar drawn inside weston's output; no X window of the program's own.
        grey = lambda: self.screen.pixel(400, 8) != (0, 0, 0)
        self.assertTrue(wait_until(grey, 20), "the window in the compositor")
        time.sleep(1.0)
        self.assertIsNone(self.screen.find("Memory", timeout=1), "the program went to X instead of Wayland")

        board = Board(self.screen, self.output)
        choose((62, board.menu_y), (90, board.menu_item(0)), nested=True)  # "Spiel" → "Start"
        self.assertTrue(wait_until(lambda: all(is_back(self.screen, board, c) for c in board.cards()), 10), "dealt")
        # Which two cards match: every picture shown ("Umdrehen"), compared, hidden again.
        x, y = board.centre(1)
        choose((x, y), (x + 20, y + 33), button=3, nested=True)
        # Weston draws its pointer into the pixels read below: it goes off the cards first.
        park_pointer(board)
        self.assertTrue(wait_until(lambda: not any(is_back(self.screen, board, c) for c in board.cards()), 10), "turned")
        self.assertTrue(self.screen.still(*board.area()), "pictures drawn")
        faces = {c: self.screen.region(board.centre(c)[0] - 8, board.centre(c)[1] - 8, 16, 16) for c in board.cards()}
        first = 1
        second = next(c for c in board.cards() if c != first and faces[c] == faces[first])
        choose((x, y), (x + 20, y + 33), button=3, nested=True)
        self.assertTrue(wait_until(lambda: all(is_back(self.screen, board, c) for c in board.cards()), 10), "hidden")
        click(*board.centre(first))
        self.assertTrue(wait_until(lambda: not is_back(self.screen, board, first), 5), "first card turned")
        click(*board.centre(second))
        park_pointer(board)
        left = wait_until(lambda: is_empty(self.screen, board, first) and is_empty(self.screen, board, second), 5)
        screenshot(os.path.join(self.shots, "wayland-paar.png"))
        self.assertTrue(left, "the pair left the board")

        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 0)
        stored = self.stored_values()
        self.assertEqual((stored["Top"], stored["Left"]), (40, 50), "the stored place stays")
        self.assertEqual((stored["Width"], stored["Height"]), OUTPUT, "the size the compositor gave")


if __name__ == "__main__":
    unittest.main()
