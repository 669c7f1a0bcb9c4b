# SPDX-License-Identifier: GPL-2.0-or-later
"""A game played with the mouse in the real program."""

import os
import time
import unittest

from pellarino_x import Board, GameFolderTest, choose, click, is_back, is_empty, picture_of, screenshot, wait_dealt, wait_until


class PlayTest(GameFolderTest):
    def start_dealt(self):
        """Starts the program and deals with "Spiel" -> "Start": every card shows its back after the
        deal's pause."""
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        choose((62, board.menu_y), (90, board.menu_item(0)))
        self.assertTrue(wait_dealt(self.screen, board), "dealt backs")
        return window, board

    def test_a_game_is_played_with_the_mouse(self):
        window, board = self.start_dealt()
        s = self.screen

        # "Umdrehen" from the board's context menu shows every card; the pictures give the pairs.
        x, y = board.centre(6)
        choose((x, y), (x + 20, y + 33), button=3)
        self.assertTrue(wait_until(lambda: not any(is_back(s, board, n) for n in board.cards()), 5), "all turned")
        self.assertTrue(s.still(*board.area()), "pictures drawn")
        pictures = {}
        for n in board.cards():
            pictures.setdefault(picture_of(s, board, n), []).append(n)
        pairs = list(pictures.values())
        self.assertEqual(sorted(len(p) for p in pairs), [2] * 10)
        choose((x, y), (x + 20, y + 33), button=3)
        self.assertTrue(wait_until(lambda: all(is_back(s, board, n) for n in board.cards()), 5), "all hidden again")

        # A mismatch: both show their pictures, and two seconds later their backs again.
        a, b = pairs[0][0], pairs[1][0]
        click(*board.centre(a))
        click(*board.centre(b))
        self.assertTrue(wait_until(lambda: not is_back(s, board, a) and not is_back(s, board, b), 5), "both shown")
        self.assertTrue(wait_until(lambda: is_back(s, board, a) and is_back(s, board, b), 5), "turned back")
        screenshot(os.path.join(self.shots, "after-mismatch.png"))

        # A match: one second later both frames are empty.
        a, b = pairs[0]
        click(*board.centre(a))
        click(*board.centre(b))
        self.assertTrue(wait_until(lambda: is_empty(s, board, a) and is_empty(s, board, b), 5), "pair removed")
        screenshot(os.path.join(self.shots, "after-match.png"))
        self.assertTrue(all(is_back(s, board, n) for n in board.cards() if n not in (a, b)))

        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)

    def test_a_close_during_the_judging_pause_ends_the_program(self):
        window, board = self.start_dealt()
        s = self.screen
        # Two cards, a pair or not: the judging pauses for one or two seconds, and the close box
        # is clicked in it. The mouse stays still afterwards.
        click(*board.centre(1))
        click(*board.centre(2))
        self.assertTrue(wait_until(lambda: not is_back(s, board, 1) and not is_back(s, board, 2), 5), "both shown")
        self.screen.close(window)
        self.assertEqual(self.wait_exit(10), 0)

    def test_the_editor_and_the_about_window_open_from_the_menus(self):
        self.start()
        window = self.main_window()
        board = Board(self.screen, window)
        choose((20, board.menu_y), (60, board.menu_item(0)))
        editor = self.screen.find("Bilderliste bearbeiten")
        self.assertIsNotNone(editor, "editor")
        self.assertTrue(self.screen.settled(editor))
        screenshot(os.path.join(self.shots, "editor.png"))
        self.screen.close(editor)
        self.assertTrue(wait_until(lambda: self.screen.find("Bilderliste bearbeiten", 0.1) is None, 5))

        click(180, board.menu_y)
        about = self.screen.find("Info")
        self.assertIsNotNone(about, "about window straight from the menu bar")
        self.assertTrue(self.screen.settled(about))
        screenshot(os.path.join(self.shots, "about.png"))
        self.screen.close(about)
        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
