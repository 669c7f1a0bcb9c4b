# SPDX-License-Identifier: GPL-2.0-or-later
"""What the tests of the Windows game under Wine share: a Wine prefix of each test's own (made
before the test's clock starts), the game started and dealt in it, and the programs of the game
running there."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "system"))
from pellarino_x import Board, Screen, WithOpenbox, choose, wait_dealt  # noqa: E402

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wine-run")


class WinePrefixTest(WithOpenbox, unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pellarino-wine-")
        self.env = dict(os.environ, PELLARINO_WINEPREFIX=os.path.join(self.tmp, "wine"))
        # Wine makes its prefix on the first start; that is not the game's time.
        subprocess.run([WINE_RUN, "wineboot", "--init"], env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.proc = None

    def tearDown(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        subprocess.run(["wineserver", "-k"], env=dict(self.env, WINEPREFIX=self.env["PELLARINO_WINEPREFIX"]), check=False)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start_game(self, launcher):
        """Starts the game through its launcher: the screen and the game's window, settled."""
        self.proc = subprocess.Popen([WINE_RUN, launcher], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen = Screen()
        window = screen.find("Memory", timeout=120)
        self.assertIsNotNone(window, "no game window")
        self.assertTrue(screen.settled(window, timeout=30), "window never settled")
        return screen, window

    def deal(self, screen, window, cols=5, rows=4):
        """"Spiel" -> "Start": the board, every card showing its back."""
        board = Board(screen, window, cols=cols, rows=rows)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        self.assertTrue(wait_dealt(screen, board, timeout=30), "dealt backs")
        return board

    def running(self, program):
        """The processes of a program (its file name, in lower case) in this test's Wine prefix."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    command = f.read()
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environment = f.read().split(b"\0")
            except OSError:
                continue
            name = command.split(b"\0")[0].replace(b"\\", b"/").split(b"/")[-1].lower()
            if name == program and ("WINEPREFIX=" + self.env["PELLARINO_WINEPREFIX"]).encode() in environment:
                found.append(int(pid))
        return found
