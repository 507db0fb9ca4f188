#!/usr/bin/env python3
"""The level generator's promises, read from the episodes it writes: the committed files are the
ones its tables write, every episode lasts its minute or more, every enemy kind is first met
alone, and the fight thickens from world to world and over each world."""

import filecmp
import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..')
sys.path.insert(0, os.path.join(SOURCE, 'tools', 'content'))
import levels  # noqa: E402

# Not enemies: rocks, and the bosses, whose fights are their own.
NOT_WAVES = {'Meteor'} | set(levels.BOSSES)


def episodes():
    for world in range(1, 6):
        for episode in range(1, 11):
            yield world, episode, levels.episode_eggs(world, episode)


def span(eggs):
    return levels.EGG_START - min(egg[2] for egg in eggs)


def hit_points():
    """Each catalogue entity's hit points, by name."""
    content = os.path.join(SOURCE, 'content')
    points = {}
    for entry in ElementTree.parse(os.path.join(content, 'AllEntities.xml')).iter('Entity'):
        path = os.path.join(content, 'Entities', *entry.get('FileName').split('\\'))
        points[entry.get('Name')] = int(ElementTree.parse(path).getroot().get('iHitPoints', '0'))
    return points


def threat(eggs, points):
    """Enemy hit points to shoot through a second of scroll."""
    total = sum(points[egg[0]] for egg in eggs if egg[0] not in NOT_WAVES)
    return total / (span(eggs) / levels.SCROLL)


class Levels(unittest.TestCase):
    def test_the_committed_levels_are_the_ones_the_tables_write(self):
        with tempfile.TemporaryDirectory() as folder:
            levels.main(folder)
            written = sorted(os.listdir(folder))
            committed = os.path.join(SOURCE, 'content', 'Levels')
            match, mismatch, errors = filecmp.cmpfiles(folder, committed, written, shallow=False)
            self.assertEqual(mismatch + errors, [], 'edited by hand, or not written again after a table changed')
            self.assertEqual(len(match), 60)

    def test_every_episode_brings_a_minute_or_more_of_waves(self):
        for world, episode, eggs in episodes():
            seconds = span(eggs) / levels.SCROLL
            with self.subTest(world=world, episode=episode):
                if episode == 10:
                    # The boss's waves lead up to a fight of its own.
                    self.assertGreaterEqual(seconds, 30)
                else:
                    self.assertGreaterEqual(seconds, 55)
                self.assertLessEqual(seconds, 140)

    def test_every_enemy_kind_is_first_met_alone(self):
        seen = set()
        for world, episode, eggs in episodes():
            for name, x, y, rotation, bonus in eggs:
                if name in seen or name in levels.BOSSES:
                    continue
                seen.add(name)
                others = [egg for egg in eggs if egg[0] != name and abs(egg[2] - y) < 8.0]
                with self.subTest(kind=name, world=world, episode=episode):
                    self.assertEqual(others, [])
        self.assertGreaterEqual(len(seen), 12)

    def test_the_fight_thickens_over_the_worlds_and_inside_each(self):
        points = hit_points()
        by_world = {}
        for world, episode, eggs in episodes():
            if episode < 10:
                by_world.setdefault(world, []).append(threat(eggs, points))
        means = [sum(d) / len(d) for world, d in sorted(by_world.items())]
        self.assertEqual(means, sorted(means), 'hit points a second, world by world: %s' % means)
        self.assertEqual(len(set(means)), 5)
        for world, d in sorted(by_world.items()):
            with self.subTest(world=world):
                self.assertGreater(sum(d[5:]) / 4, sum(d[:4]) / 4, 'episodes 6-9 against 1-4: %s' % d)

    def test_the_same_tables_write_the_same_episode(self):
        self.assertEqual(levels.episode_eggs(3, 4), levels.episode_eggs(3, 4))


if __name__ == '__main__':
    unittest.main()
