# SPDX-License-Identifier: GPL-2.0-or-later
"""The game through assistive technology: the real program on the desktop's accessibility bus
(AT-SPI), read and played by a client as a screen reader or a switch-access tool would, without
a mouse."""

import os
import time
import unittest

import pyatspi

from pellarino_x import Board, GameFolderTest, WithOpenbox, choose, wait_until


def find_all(root, predicate, limit=2000):
    """Every accessible below root that satisfies predicate, breadth first."""
    found, queue = [], [root]
    while queue and limit > 0:
        node = queue.pop(0)
        limit -= 1
        try:
            if predicate(node):
                found.append(node)
            queue.extend(child for child in node if child is not None)
        except Exception:
            continue
    return found


def spoken(card):
    """A card's name as the program says it now, not as a cache remembers it."""
    card.clear_cache()
    return card.name


def states(card):
    card.clear_cache()
    return card.getState()


class AccessibilityTest(WithOpenbox, GameFolderTest):
    def setUp(self):
        super().setUp()
        # The accessibility bus starts on the first client's call, as a desktop session starts it
        # at login: Qt joins it when it appears, so it must be there before the program starts.
        pyatspi.Registry.getDesktop(0)
        self.write_settings([("IsMusik", 0), ("IsNoDoppelt", 1), ("Breite", 5), ("Hoehe", 4), ("Top", 40), ("Left", 40),
                                   ("Width", 700), ("Height", 600)])

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        return next((app for app in desktop if app is not None and app.name == "Pellarino"), None)

    def board(self):
        app = self.application()
        if app is None:
            return None
        lists = find_all(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Spielfeld")
        return lists[0] if lists else None

    @staticmethod
    def names(board):
        return [spoken(card) for card in board]

    @staticmethod
    def turn(card):
        action = card.queryAction()
        index = next(i for i in range(action.nActions) if action.getName(i) == "Umdrehen")
        action.doAction(index)

    def test_a_game_is_played_through_the_cards_actions(self):
        self.start()
        window = self.main_window()
        geometry = Board(self.screen, window)
        left = self.screen.geometry(window)[0]
        choose((left + 62, geometry.menu_y), (left + 90, geometry.menu_item(0)))  # "Spiel", "Start"

        board = wait_until(self.board, 20)
        self.assertIsNotNone(board, "the board as a list on the accessibility bus")
        covered = ["Karte %d, verdeckt" % n for n in range(1, 21)]
        self.assertTrue(wait_until(lambda: self.names(board) == covered, 10), self.names(board))
        self.assertEqual(board[6].description, "Zeile 3, Spalte 2")

        # The pictures, found as a player would: every card turned by "Alle umdrehen" and back.
        x, y = geometry.centre(1)
        choose((x, y), (x + 20, y + 33), button=3)  # "Umdrehen" in the board's menu
        self.assertTrue(wait_until(lambda: all(": " in name for name in self.names(board)), 10), self.names(board))
        pictures = {n + 1: name.split(": ", 1)[1] for n, name in enumerate(self.names(board))}
        choose((x, y), (x + 20, y + 33), button=3)
        self.assertTrue(wait_until(lambda: self.names(board) == covered, 10), self.names(board))

        # Through the cards' actions only: a pair, read on both cards, then found.
        first = 1
        partner = next(n for n in range(2, 21) if pictures[n] == pictures[first])
        back = lambda n: spoken(board[n - 1]) == "Karte %d, verdeckt" % n
        shows = lambda n: spoken(board[n - 1]) == "Karte %d: %s" % (n, pictures[n])
        self.turn(board[first - 1])
        self.assertTrue(wait_until(lambda: shows(first), 5), spoken(board[first - 1]))
        self.assertTrue(states(board[first - 1]).contains(pyatspi.STATE_CHECKED))
        self.turn(board[partner - 1])
        # Read while the judging pauses: the window answers during its pause too.
        self.assertTrue(wait_until(lambda: shows(partner), 2), spoken(board[partner - 1]))
        found = lambda n: spoken(board[n - 1]) == "Karte %d, gefunden" % n and not states(board[n - 1]).contains(pyatspi.STATE_ENABLED)
        self.assertTrue(wait_until(lambda: found(first) and found(partner), 5), self.names(board))

        # A mismatch turns back after its pause; an action called during the pause is refused.
        a = next(n for n in range(2, 21) if n != partner)
        b = next(n for n in range(a + 1, 21) if n != partner and pictures[n] != pictures[a])
        third = next(n for n in range(2, 21) if n not in (partner, a, b))
        self.turn(board[a - 1])
        self.assertTrue(wait_until(lambda: shows(a), 5), spoken(board[a - 1]))
        self.turn(board[b - 1])
        self.assertTrue(wait_until(lambda: shows(b), 2), spoken(board[b - 1]))
        self.turn(board[third - 1])
        self.assertTrue(wait_until(lambda: back(a) and back(b), 5), self.names(board))
        time.sleep(0.5)
        self.assertTrue(back(third), spoken(board[third - 1]))

        # The media player's buttons by their German names.
        app = self.application()
        buttons = {n.name for n in find_all(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON)}
        for name in ("Abspielen", "Pause", "Stopp", "Auswerfen"):
            self.assertIn(name, buttons)

        self.screen.close(window)
        self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
