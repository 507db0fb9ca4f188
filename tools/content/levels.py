#!/usr/bin/env python3
"""Writes the game's level files (content/Levels): the fifty episodes "e<w>l<e>.xml" and, for
each of the five worlds, its looping ground list "e<w>land_fog.xml" and its planets
"e<w>land_planets.xml".

Run from anywhere after changing a table below; the written files are committed, and the build
packs them like every other content file. The same tables always write the same files.

Episodes. The fifty episodes are numbered k = 0 (world 1, episode 1) to 49 (world 5, episode 10)
and grow harder with k. Each lasts a set time (about a minute in world 1, growing with the world
and the episode) and is filled with waves drawn from the kinds unlocked by then: a wave's threat
cost buys it room before the next, and that room shrinks from world to world, over a world's
episodes and again towards the episode's end, so the fight thickens inside every episode, every
world and the game; a wave's tail still comes in as the next one starts. Formations gain members
from world to world and every fourth episode, heavy waves grow more common in later worlds, and
from world 2 on two waves may come at once. Every enemy kind enters the game alone, with quiet
before and after it, before it comes in numbers. Episode 10 of each world is shorter and ends
with that world's boss. A few shot-down enemies of each episode leave pick-ups.

Coordinates: eggs start at y = -49 and go on towards -y (a later egg hatches later: the field
scrolls 3 units a second); x within +-15 is where the ship can reach them. Built-in enemies fly
down the field as placed; scripted ones are turned to face the player (rotation 180 about z).

Scenery. A world's ground list repeats every five rows of tiles (100 units): five rows of two
tiles each side of a canyon down the middle of the field (where the fog drifts and the planets
show far below), the world's scenery pieces on the ground, and the zero-sized "Scenery Loop" egg
placed so that the list's span is exactly five rows; the game repeats a looping list with the
period of its span, so each row comes back exactly where the next row would have been.
"""

import math
import os
import random

LEVELS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'Levels')

SCRIPTED = ('Enemy Kamikaze', 'Enemy Strafer', 'Enemy Turret Platform', 'Enemy Carrier', 'Enemy Boss',
            'Enemy Boss 2', 'Enemy Boss 3', 'Enemy Boss 4', 'Enemy Boss 5')

# Waves: name, first episode index k it may appear in, weight, threat cost, builder. A builder
# takes the random generator and how many members the episode's formations gain, and returns
# (eggs, depth): eggs as (entity, x, dy) with dy <= 0 measured from the wave's start, depth the
# wave's extent along -y.


def single(kind, spread=13):
    def build(rng, grow):
        return [(kind, rng.uniform(-spread, spread), 0.0)], 0.0
    return build


def pair(kind, lo=6, hi=13):
    def build(rng, grow):
        x = rng.uniform(lo, hi)
        return [(kind, -x, 0.0), (kind, x, 0.0)], 0.0
    return build


def column(kind, count, step):
    def build(rng, grow):
        x = rng.uniform(-12, 12)
        n = count + grow
        return [(kind, x, -i * step) for i in range(n)], (n - 1) * step
    return build


def zigzag(kind, count, step, amplitude=10):
    def build(rng, grow):
        side = rng.choice((-1, 1))
        n = count + grow
        eggs = [(kind, side * amplitude * (1 if i % 2 == 0 else -1) + rng.uniform(-2, 2), -i * step)
                for i in range(n)]
        return eggs, (n - 1) * step
    return build


def vee(kind, count, step, spread):
    def build(rng, grow):
        x0 = rng.uniform(-5, 5)
        n = count + 2 * (grow // 2)
        eggs = [(kind, x0, 0.0)]
        for i in range(1, (n + 1) // 2 + 1):
            for side in (-1, 1):
                if len(eggs) < n:
                    eggs.append((kind, x0 + side * i * spread, -i * step))
        return eggs, (n // 2) * step
    return build


def line(kind, count, spread, most=None):
    def build(rng, grow):
        n = min(count + grow, most or count + grow)
        x0 = rng.uniform(-2, 2)
        half = (n - 1) / 2.0
        width = min(spread, 28.0 / max(1, n - 1))
        return [(kind, x0 + (i - half) * width, 0.0) for i in range(n)], 0.0
    return build


def shower(kind, count, step):
    def build(rng, grow):
        n = count + grow
        return [(kind, rng.uniform(-14, 14), -i * step) for i in range(n)], (n - 1) * step
    return build


def escorted(leader, wing, spread=6, step=3):
    """A heavy leader with a wing of lighter ones flying behind it to either side."""
    def build(rng, grow):
        x = rng.uniform(-6, 6)
        eggs = [(leader, x, 0.0)]
        for i in range(1, 2 + grow // 2):
            eggs.append((wing, x - spread * i * 0.7, -i * step))
            eggs.append((wing, x + spread * i * 0.7, -i * step))
        return eggs, (1 + grow // 2) * step
    return build


WAVES = [
    # name, first k, weight, cost, builder
    ('scout pair', 0, 5, 2.0, pair('Scout')),
    ('scout column', 0, 4, 3.0, column('Scout', 3, 3.5)),
    ('scout line', 0, 3, 3.0, line('Scout', 3, 7.0, 9)),
    ('meteor', 0, 3, 1.0, single('Meteor')),
    ('scout zigzag', 1, 4, 4.0, zigzag('Scout', 4, 4.0)),
    ('dart', 1, 2, 0.7, single('Dart', 10)),
    ('dart vee', 2, 4, 3.5, vee('Dart', 5, 2.0, 3.0)),
    ('kamikaze', 2, 2, 2.0, single('Enemy Kamikaze', 10)),
    ('mine', 3, 2, 0.8, single('Mine')),
    ('scout vee', 3, 3, 4.0, vee('Scout', 5, 2.5, 3.5)),
    ('spinner', 4, 2, 1.5, single('Spinner', 10)),
    ('strafer', 5, 3, 3.0, single('Enemy Strafer', 8)),
    ('spinner pair', 6, 3, 3.0, pair('Spinner', 5, 9)),
    ('gunship', 6, 3, 2.5, single('Gunship', 10)),
    ('turret platform', 7, 2, 3.5, single('Enemy Turret Platform', 9)),
    ('mine row', 8, 2, 2.4, line('Mine', 3, 8.0, 6)),
    ('carrier', 8, 2, 5.0, single('Enemy Carrier', 6)),
    ('meteor shower', 9, 2, 4.0, shower('Meteor', 4, 3.0)),
    ('scout wall', 10, 3, 5.0, line('Scout', 5, 6.0, 9)),
    ('kamikaze pair', 11, 2, 4.0, pair('Enemy Kamikaze', 5, 11)),
    ('lancer', 12, 3, 3.5, single('Lancer', 9)),
    ('dart columns', 13, 3, 4.2, zigzag('Dart', 6, 2.0, 8)),
    ('gunship escort', 14, 3, 5.0, escorted('Gunship', 'Scout')),
    ('gunship pair', 15, 3, 5.0, pair('Gunship', 6, 10)),
    ('bomber', 16, 3, 4.0, single('Bomber', 8)),
    ('strafer pair', 18, 2, 6.0, pair('Enemy Strafer', 5, 9)),
    ('spinner vee', 20, 3, 6.0, vee('Spinner', 3, 3.0, 5.0)),
    ('dart swarm', 22, 2, 5.0, shower('Dart', 6, 1.5)),
    ('lancer pair', 24, 2, 7.0, pair('Lancer', 6, 10)),
    ('bomber escort', 26, 2, 7.0, escorted('Bomber', 'Dart', 7, 2)),
    ('bomber pair', 28, 2, 8.0, pair('Bomber', 7, 11)),
    ('turret pair', 30, 2, 7.0, pair('Enemy Turret Platform', 6, 10)),
    ('gunship line', 32, 2, 7.5, line('Gunship', 3, 9.0, 5)),
    ('strafer line', 35, 2, 8.0, line('Enemy Strafer', 3, 8.0, 4)),
    ('carrier escort', 38, 2, 9.0, escorted('Enemy Carrier', 'Spinner', 8, 3)),
]

BOSSES = ['Enemy Boss', 'Enemy Boss 2', 'Enemy Boss 3', 'Enemy Boss 4', 'Enemy Boss 5']

# Enemies that can leave a pick-up (their lifetime hands it out; the scripted ones turn as they
# fly, so theirs would fly off the wrong way).
CARRIERS_OF_BONUSES = ('Scout', 'Dart', 'Spinner', 'Gunship', 'Lancer', 'Bomber', 'Meteor')

EGG_START = -49.0
LAST_INDEX = 49
SCROLL = 3.0  # units a second


def seconds(world, episode):
    """The time an episode's waves take to come, in game seconds; the last wave still has to be
    fought after it, and a boss episode's waves lead up to its boss."""
    if episode == 10:
        return 30.0 + 3.0 * world
    return 54.0 + 5.0 * (world - 1) + 2.5 * (episode - 1)


# The first episodes of a world are the gentlest, its first more so as the ship starts with the
# weakest laser; its boss's waves are a lead-in.
WORLD_PACE = [0.78, 0.7, 0.64, 0.62, 0.72]
EPISODE_PACE = [2.4, 1.3, 1.05, 0.95, 0.9, 0.8, 0.8, 0.78, 0.74, 0.6]

# The share of a wave's depth that passes before the next wave starts: its tail still comes in
# while the next one does.
FOLLOW_ON = 0.7


def pace(world, episode, progress):
    """Room after a wave per unit of its threat cost, in units of scroll: the fight thickens from
    world to world, over a world's episodes (faster than the trader's upgrades make the ship
    stronger) and again over the episode (progress 0..1)."""
    return WORLD_PACE[world - 1] * EPISODE_PACE[episode - 1] * (1.15 - 0.3 * progress)


def weight(wave, world):
    """How often a wave is drawn: heavy waves grow more common from world to world."""
    return wave[2] * wave[3] ** (0.12 * (world - 1))


def grow(world, episode):
    """Members a formation gains in this episode."""
    return world + (episode - 1) // 4


def mixing(world):
    """The chance that the next wave comes together with the one before."""
    return 0.0 if world == 1 else 0.1 + 0.08 * (world - 2)


def bonuses(world, episode, k):
    """The pick-ups of an episode, in the order they are handed out."""
    names = ['Bonus Money']
    if episode % 2 == 0:
        names.append('Bonus Rockets' if world < 2 or episode % 4 == 0 else 'Bonus Smart Rockets')
    if episode in (3, 7):
        names.append('Bonus Laser')
    if episode in (4, 8):
        names.append('Bonus Energy')
    if episode in (2, 6, 9) and k > 0:
        names.append('Bonus Health')
    if episode in (5, 9):
        names.append('Bonus Life')
    if episode == 10 or (world >= 3 and episode == 6):
        names.append('Bonus Immortal')
    return names


def episode_eggs(world, episode):
    k = (world - 1) * 10 + (episode - 1)
    boss = episode == 10
    rng = random.Random(1000 + k)
    unlocked = [w for w in WAVES if w[1] <= k]
    eggs = []
    y = EGG_START
    span = seconds(world, episode) * SCROLL
    introduced = set()
    while EGG_START - y < span:
        # A kind first met in this episode comes first and alone, with quiet around it, so the
        # player sees it once before it comes in numbers.
        fresh = [w for w in unlocked if w[1] == k and w[0] not in introduced]
        wave = fresh[0] if fresh else rng.choices(unlocked, weights=[weight(w, world) for w in unlocked])[0]
        introduced.add(wave[0])
        if fresh and eggs:
            y -= 12.0
        wave_eggs, depth = wave[4](rng, grow(world, episode))
        for name, x, dy in wave_eggs:
            rotation = '0,0,180' if name in SCRIPTED else '0,0,0'
            if name == 'Meteor':
                rotation = '0,0,%d' % rng.choice((-15, -5, 5, 15))
            eggs.append([name, max(-15.0, min(15.0, x)), y + dy, rotation, None])
        progress = (EGG_START - y) / span
        room = wave[3] * pace(world, episode, progress) * rng.uniform(0.8, 1.2)
        if fresh:
            room += 12.0
        elif rng.random() < mixing(world):
            room = 2.0
        y -= depth * FOLLOW_ON + room
    if boss:
        eggs.append([BOSSES[world - 1], 0.0, y - 6.0, '0,0,180', None])
    # Pick-ups go to enemies spread over the episode's second half.
    candidates = [egg for egg in eggs[len(eggs) // 3:] if egg[0] in CARRIERS_OF_BONUSES]
    names = bonuses(world, episode, k)
    if candidates:
        step = max(1, len(candidates) // len(names))
        for i, name in enumerate(names):
            if i * step < len(candidates):
                candidates[i * step][4] = name
    return eggs


def egg_line(name, x, y, rotation, bonus=None, z=0.0):
    text = '        <Egg sEntityName="%s" p3Position="%.2f,%.2f,%g" p3Rotation="%s"' % (name, x, y, z, rotation)
    if bonus:
        text += ' sBonusName="%s"' % bonus
    return text + '/>\n'


def write(folder, name, comment, lines):
    with open(os.path.join(folder, name), 'w') as f:
        f.write('<!-- %s -->\n<Level>\n    <EggList>\n' % comment)
        f.writelines(lines)
        f.write('    </EggList>\n</Level>\n')


# The scenery. Ground tiles are 20 x 20 at z = -3; their eggs' trigger follows from their size
# (the bounding sphere of a 20 x 20 tile) the way the level manager computes it.
GROUND_Z = -3.0
TILE = 20.0
ROWS = 5
FAR_FACTOR = 0.894427


def trigger(z, radius):
    return 10.0 - 2.0 * ((25.0 - z) + radius / FAR_FACTOR)


def loop_marker_y():
    ground_key = 0.0 - trigger(GROUND_Z, math.sqrt(2.0) * TILE / 2.0)
    return ground_key - ROWS * TILE + trigger(GROUND_Z, 0.0)


WORLDS = [
    # the world's ground, fog and scenery entities, and its planets (entity, x, y)
    {'ground': 'Ground', 'fog': 'Fog', 'scenery': 'Scenery 1', 'planets': [('Planet', -4, -82), ('Planet', 5, -86)]},
    {'ground': 'Ground 2', 'fog': 'Fog 2', 'scenery': 'Scenery 2', 'planets': [('Planet 2', 8, -84)]},
    {'ground': 'Ground 3', 'fog': 'Fog 3', 'scenery': 'Scenery 3', 'planets': [('Planet 3', -9, -83), ('Planet 2', 10, -90)]},
    {'ground': 'Ground 4', 'fog': 'Fog 4', 'scenery': 'Scenery 4', 'planets': [('Planet 4', 2, -85)]},
    {'ground': 'Ground 5', 'fog': 'Fog 5', 'scenery': 'Scenery 5', 'planets': [('Planet 5', -7, -84), ('Planet 4', 9, -88)]},
]


def scenery(world):
    w = WORLDS[world - 1]
    rng = random.Random(500 + world)
    lines = []
    for row in range(ROWS):
        for x in (-38, -18, 18, 38):
            lines.append(egg_line(w['ground'], x, -row * TILE, '0,0,0', z=GROUND_Z))
    # Scenery pieces stand on the ground either side of the canyon.
    for i in range(6):
        side = -1 if i % 2 == 0 else 1
        x = side * rng.uniform(12, 30)
        lines.append(egg_line(w['scenery'], x, -5 - i * 9.5 - rng.uniform(0, 3), '0,0,%d' % rng.randrange(0, 360),
                              z=GROUND_Z))
    lines.append(egg_line(w['fog'], rng.uniform(-12, 12), -20.0, '0,0,0', z=-1.0))
    lines.append(egg_line(w['fog'], rng.uniform(-12, 12), -55.0, '0,0,0', z=-1.0))
    lines.append(egg_line('Scenery Loop', 0, loop_marker_y(), '0,0,0', z=GROUND_Z))
    return lines


def main(folder=LEVELS):
    for world in range(1, 6):
        for episode in range(1, 11):
            eggs = episode_eggs(world, episode)
            lines = [egg_line(name, x, y, rotation, bonus) for name, x, y, rotation, bonus in eggs]
            what = "the world's boss" if episode == 10 else '%d eggs' % len(eggs)
            write(folder, 'e%dl%d.xml' % (world, episode), 'World %d, episode %d: %s. Written by tools/content/levels.py.'
                  % (world, episode, what), lines)
        write(folder, 'e%dland_fog.xml' % world, 'World %d: the ground, fog and scenery that repeat under every episode. '
              'Written by tools/content/levels.py.' % world, scenery(world))
        planets = [egg_line(name, x, y, '0,0,0', z=-20.0) for name, x, y in WORLDS[world - 1]['planets']]
        write(folder, 'e%dland_planets.xml' % world, 'World %d: the planets far below. Written by tools/content/levels.py.'
              % world, planets)


if __name__ == '__main__':
    main()
