#!/usr/bin/env python3
"""Per-world numbers of the fight, from the JSON lines the game writes with --stats FILE.

    tools/fightstats.py summary FILE.jsonl...        one table per difficulty and player mode
    tools/fightstats.py run OUT.jsonl GAME-ARGS...   plays the built game headless in a private
                                                    copy of build/game (fresh per-user folder),
                                                    appending its --stats to OUT.jsonl
                                                    (GAME_DIR names another game folder)

For example, the three difficulties with and without the cheat keys:

    tools/fightstats.py run pilot.jsonl --autopilot pilot --ticks 60000
    tools/fightstats.py run cheat-pilot.jsonl --cheat --autopilot pilot --ticks 200000
    tools/fightstats.py summary pilot.jsonl cheat-pilot.jsonl

A table has one row per world: the episodes it holds (all of them, the one cut short by the run's
end too), the median episode length in game seconds (episodes played to their end only), the mean
and peak of the enemies in view, the median enemy shots per episode, the share of episodes in
which the ship was hit, the lives lost, and how the episodes ended.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

GAME_DIR = os.environ.get('GAME_DIR') or os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build', 'game')


def read(paths):
    """Each file's lines as (file, record), malformed lines skipped with a note."""
    for path in paths:
        with open(path) as f:
            for number, text in enumerate(f, 1):
                try:
                    yield path, json.loads(text)
                except ValueError:
                    print('%s:%d: not a JSON line, skipped' % (path, number), file=sys.stderr)


def table(records):
    worlds = sorted({r['world'] for r in records})
    print('world  episodes  median s  in view mean  peak  median shots  hit %  lives lost  ends')
    for world in worlds:
        rows = [r for r in records if r['world'] == world]
        finished = [r for r in rows if r['end'] in ('cleared', 'game over')] or rows
        ends = {}
        for r in rows:
            ends[r['end']] = ends.get(r['end'], 0) + 1
        hit = 100.0 * sum(1 for r in rows if r['hits_taken'] > 0) / len(rows)
        print('%5d  %8d  %8.1f  %12.2f  %4d  %12.0f  %5.0f  %10d  %s' % (
            world, len(rows), statistics.median(r['seconds'] for r in finished),
            statistics.mean(r['enemies_in_view_mean'] for r in rows),
            max(r['enemies_in_view_peak'] for r in rows),
            statistics.median(r['enemy_shots'] for r in rows), hit,
            sum(r['lives_lost'] for r in rows),
            ', '.join('%s %d' % item for item in sorted(ends.items()))))


def summary(paths):
    groups = {}
    for path, record in read(paths):
        groups.setdefault((os.path.basename(path), record['difficulty']), []).append(record)
    for (name, difficulty), records in sorted(groups.items()):
        print('%s, %s:' % (name, difficulty))
        table(records)
        print()


def run(out, arguments):
    """Plays the built game once in a private folder, so runs never share saved games."""
    game = os.path.realpath(GAME_DIR)
    work = tempfile.mkdtemp(prefix='fightstats-')
    try:
        os.mkdir(os.path.join(work, 'DebugLogs'))
        for entry in os.listdir(game):
            if entry not in ('DebugLogs', 'VoidLancer'):
                os.symlink(os.path.join(game, entry), os.path.join(work, entry))
        shutil.copy2(os.path.join(game, 'VoidLancer'), work)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, 'config'),
                   XDG_DATA_HOME=os.path.join(work, 'data'), XDG_STATE_HOME=os.path.join(work, 'state'))
        env.pop('DISPLAY', None)
        env.pop('WAYLAND_DISPLAY', None)
        command = ['./VoidLancer', '--headless', '--fixed-step', '--stats', os.path.abspath(out)] + arguments
        done = subprocess.run(command, cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True)
        for text in done.stdout.splitlines():
            if 'ticks/s' in text:
                print(text)
        return done.returncode
    finally:
        shutil.rmtree(work)


def main(argv):
    if len(argv) >= 2 and argv[0] == 'summary':
        summary(argv[1:])
        return 0
    if len(argv) >= 2 and argv[0] == 'run':
        return run(argv[1], argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
