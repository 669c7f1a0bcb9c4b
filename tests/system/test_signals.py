# SPDX-License-Identifier: GPL-2.0-or-later
"""The system ends the real program (shutdown, logout, Ctrl+C, a closed terminal): it closes as
its close box does and stores the settings of the session."""

import os
import signal
import subprocess
import time
import unittest

from pellarino_x import Board, GameFolderTest, choose, click, wait_dealt, wait_until

NAMES = {"IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height", "IsZuschneiden"}


class SignalTest(GameFolderTest):
    def start_with_a_session(self):
        """Starts the game and changes what the settings keep: "Musik" off, a size of 800 x 650."""
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        choose((120, board.menu_y), (150, board.menu_item(1)), closes=True)  # "Einstellungen" -> "Musik"
        self.assertTrue(self.screen.resize(window, 800, 650), "resized")
        return window, Board(self.screen, window)

    def assert_ends_with_the_session_stored(self, started):
        self.assertEqual(self.wait_exit(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 5)
        stored = self.stored_values()
        self.assertEqual(set(stored), NAMES)
        self.assertEqual(stored["IsMusik"], 0)
        self.assertEqual(stored["IsNoDoppelt"], 1)
        self.assertEqual((stored["Breite"], stored["Hoehe"]), (5, 4))
        self.assertEqual((stored["Width"], stored["Height"]), (800, 650))

    def test_each_termination_signal_closes_the_window_and_stores_the_settings(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                if os.path.exists(self.settings):
                    os.remove(self.settings)  # each run starts from the defaults
                window, _ = self.start_with_a_session()
                started = time.monotonic()
                self.proc.send_signal(sig)
                self.assert_ends_with_the_session_stored(started)
                self.assertIsNone(self.screen.find("Memory", timeout=0.2))

    def test_a_signal_while_the_editor_is_open_closes_both(self):
        window, board = self.start_with_a_session()
        choose((20, board.menu_y), (60, board.menu_item(0)))  # "Datei" -> "Bilderliste bearbeiten"
        editor = self.screen.find("Bilderliste bearbeiten")
        self.assertIsNotNone(editor, "editor")
        self.assertTrue(self.screen.settled(editor))
        started = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        self.assert_ends_with_the_session_stored(started)

    def start_judging(self, board):
        choose((62, board.menu_y), (90, board.menu_item(0)))  # "Spiel" -> "Start"
        self.assertTrue(wait_dealt(self.screen, board), "dealt")
        click(*board.centre(1))
        click(*board.centre(2))  # a pair is judged: 1 s for a match, 2 s for a mismatch

    def test_a_signal_during_a_judging_pause_ends_the_program_after_it(self):
        _, board = self.start_with_a_session()
        self.start_judging(board)
        started = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        self.assert_ends_with_the_session_stored(started)

    def test_a_second_signal_while_the_first_is_answered_ends_the_program_at_once(self):
        _, board = self.start_with_a_session()
        self.start_judging(board)
        self.proc.send_signal(signal.SIGTERM)
        time.sleep(0.05)
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(timeout=5), -signal.SIGTERM)

    def test_a_crash_leaves_a_german_line_and_a_backtrace_and_keeps_its_signal(self):
        self.start(stderr=subprocess.PIPE)
        self.assertIsNotNone(self.screen.find("Memory"))
        self.proc.send_signal(signal.SIGSEGV)
        _, errors = self.proc.communicate(timeout=10)
        self.assertEqual(self.proc.returncode, -signal.SIGSEGV)
        text = errors.decode("utf-8", "replace")
        self.assertIn("Pellarino ist abgestürzt (Signal 11, SEGV). Aufrufkette:\n", text)
        self.assertIn("pellarino(", text)


if __name__ == "__main__":
    unittest.main()
