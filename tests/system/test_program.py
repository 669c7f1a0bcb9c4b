# SPDX-License-Identifier: GPL-2.0-or-later
"""The real program in an X server: start, close, missing files, the failed start."""

import os
import time
import unittest

from pellarino_x import Board, GameFolderTest, click, key, screenshot, wait_until, xdotool


class ProgramTest(GameFolderTest):
    def test_starts_with_the_board_and_ends_with_exit_code_zero_on_the_close_request(self):
        self.start()
        window = self.main_window()
        screenshot(os.path.join(self.shots, "start.png"))
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)
        settings = self.read_settings()
        for name in ("IsMusik", "IsNoDoppelt", "Breite", "Hoehe", "Top", "Left", "Width", "Height", "IsZuschneiden"):
            self.assertIn('"%s"=dword:' % name, settings)

    def test_a_missing_list_shows_one_error_box_then_a_window_without_cards(self):
        os.remove(os.path.join(self.folder, "Bilderliste.TXT"))
        self.start()
        box = self.screen.find("Pellarino")
        self.assertIsNotNone(box, "no error box")
        screenshot(os.path.join(self.shots, "missing-list.png"))
        key("Return")
        window = self.main_window()
        screenshot(os.path.join(self.shots, "no-board.png"))
        self.assertIsNone(self.screen.find("Pellarino", timeout=0.5), "only one box")

        # The media player control is in view and its buttons work with the mouse: "stop"
        # greys itself and brings "play" up, "play" the other way round.
        board = Board(self.screen, window)
        left, top = board.origin[0] + 40, board.origin[1] + 32
        button = lambda index: (left + 1 + index * 28 + 12, top + 15)
        bar = lambda: self.screen.region(left, top, 253, 30)
        away = lambda: xdotool("mousemove", 5, 900)  # no hover look in the comparisons
        away()
        playing = bar()
        click(*button(2))
        away()
        self.assertTrue(wait_until(lambda: bar() != playing, 5), "stop changes the buttons")
        stopped = bar()
        click(*button(0))
        away()
        self.assertTrue(wait_until(lambda: bar() != stopped, 5), "play changes them back")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_music_that_cannot_be_opened_stops_the_start_with_exit_code_one(self):
        music = os.path.join(self.folder, "Titelmusik.mp3")
        for case, content in (("missing", None), ("empty", b""), ("text", b"Das ist keine Musik.\r\n"), ("FIFO", "fifo")):
            with self.subTest(case=case):
                if os.path.exists(music):
                    os.remove(music)
                if content == "fifo":
                    os.mkfifo(music)  # no writer: opening it blocking would wait for ever
                elif content is not None:
                    with open(music, "wb") as f:
                        f.write(content)
                self.start()
                box = self.screen.find("Anwendungsfehler", timeout=2 if case == "FIFO" else 20)
                self.assertIsNotNone(box, "no last-resort box")
                screenshot(os.path.join(self.shots, "music-%s.png" % case))
                self.assertIsNone(self.screen.find("Memory", timeout=0.3))
                key("Return")
                self.assertEqual(self.wait_exit(), 1)
                self.assertFalse(os.path.exists(self.settings), "no settings are written")


if __name__ == "__main__":
    unittest.main()
