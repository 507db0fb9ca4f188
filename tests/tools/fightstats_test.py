#!/usr/bin/env python3
"""The fight's per-world table from --stats lines: the episode length is the median of the
episodes played to their end, a damaged line is skipped with a note, and difficulties are kept
apart."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
sys.path.insert(0, os.path.join(SOURCE, 'tools'))
import fightstats  # noqa: E402


def line(world, end, seconds, in_view, peak, shots, hits, lives=0, difficulty='Pilot'):
    return json.dumps({'world': world, 'episode': 1, 'difficulty': difficulty, 'end': end, 'seconds': seconds,
                       'enemies_in_view_mean': in_view, 'enemies_in_view_peak': peak, 'enemy_shots': shots,
                       'hits_taken': hits, 'lives_lost': lives}) + '\n'


class FightStats(unittest.TestCase):
    def summary(self, text):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, 'fight.jsonl')
            with open(path, 'w') as f:
                f.write(text)
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                fightstats.summary([path])
            return out.getvalue(), err.getvalue()

    def test_a_world_row_from_its_episodes(self):
        out, err = self.summary(line(1, 'cleared', 60, 3.0, 9, 40, 2) +
                                line(1, 'cleared', 80, 4.0, 12, 60, 0) +
                                line(1, 'game over', 70, 5.0, 7, 50, 5, lives=1) +
                                '{"world": 1, "episode"\n' +
                                line(1, 'run end', 5, 1.0, 2, 1, 0))
        rows = [row.split() for row in out.splitlines() if row.strip().startswith('1 ')]
        self.assertEqual(len(rows), 1, out)
        # episodes, median s (run end left out), mean in view, peak, median shots, hit %, lives
        self.assertEqual(rows[0][:8], ['1', '4', '70.0', '3.25', '12', '45', '50', '1'])
        self.assertIn('fight.jsonl:4: not a JSON line, skipped', err)

    def test_each_difficulty_has_its_own_table(self):
        out, _ = self.summary(line(2, 'cleared', 90, 6.0, 14, 200, 3, difficulty='Ace') +
                              line(2, 'cleared', 70, 2.0, 6, 100, 0, difficulty='Cadet'))
        self.assertIn('fight.jsonl, Ace:', out)
        self.assertIn('fight.jsonl, Cadet:', out)
        self.assertEqual(out.count('\n    2  '), 2, out)


if __name__ == '__main__':
    unittest.main()
