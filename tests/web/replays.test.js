// The kept recordings (tests/replays) replayed by the browser's build of the
// game under node: every run must give, frame for frame, the state hashes
// the desktop recorded, so the page plays the very game the desktop does.
// A run that drifts is named with its first differing frame and, when the
// desktop binary is at hand, the first value of the state that differs.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const kept = join(repo, 'tests/replays');
const headless = resolve(process.env.GYRELLE_WEB_HEADLESS || join(repo, 'build/web/gyrelle_headless.js'));
const desktop = resolve(process.env.GYRELLE_DESKTOP_BINARY || join(repo, 'build/debug/gyrelle'));

// FRAME HASH SCENE lines, '#' comments aside.
function expectedHashes(name) {
  return readFileSync(join(kept, `${name}.hashes`), 'utf8')
    .split('\n')
    .filter((line) => line.trim() && !line.startsWith('#'))
    .map((line) => {
      const [frame, hash, scene] = line.trim().split(/\s+/);
      return { frame: Number(frame), hash, scene };
    });
}

// Plays a recording through `command` and returns its dump lines, parsed.
function replay(command, name, frames) {
  const dir = mkdtempSync(join(tmpdir(), `gyrelle-web-replay-${name}-`));
  try {
    const dump = join(dir, 'dump.jsonl');
    const args = ['--headless', '--replay', join(kept, `${name}.replay`), '--dump', dump,
                  '--dump-at', frames.join(',')];
    const run = command.endsWith('.js') ? spawnSync(process.execPath, [command, ...args], { encoding: 'utf8' })
                                        : spawnSync(command, args, { encoding: 'utf8' });
    assert.equal(run.status, 0, `${command} failed on ${name}.replay:\n${run.stderr}`);
    return readFileSync(dump, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The path of the first value that differs between two states, e.g. /entities/3/x.
function firstDifference(a, b, path = '') {
  if (typeof a !== 'object' || a === null || typeof b !== 'object' || b === null) {
    return Object.is(a, b) ? null : `${path || '/'}: ${JSON.stringify(a)} here, ${JSON.stringify(b)} on the desktop`;
  }
  const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])].filter((k) => k !== 'hash');
  for (const k of keys) {
    const found = firstDifference(a[k], b[k], `${path}/${k}`);
    if (found) return found;
  }
  return null;
}

const names = readdirSync(kept).filter((f) => f.endsWith('.replay')).map((f) => f.replace(/\.replay$/, '')).sort();

describe('the recorded runs, replayed by the browser build', { concurrency: true }, () => {
  test('the replays and the build are there', () => {
    assert.ok(names.length > 0, `no recordings in ${kept}`);
    assert.ok(existsSync(headless), `${headless} is missing; build the target gyrelle_headless of the web build`);
  });

  test('without a window or pictures, it says what it cannot do', () => {
    for (const [args, says] of [[['--frames', '3'], 'run it with --headless'],
                                [['--headless', '--frames', '3', '--screenshot', join(tmpdir(), 'never.png'),
                                  '--data-dir', join(tmpdir(), `gyrelle-web-never-${process.pid}`)],
                                 '--screenshot needs the desktop build']]) {
      const run = spawnSync(process.execPath, [headless, ...args], { encoding: 'utf8' });
      assert.notEqual(run.status, 0, args.join(' '));
      assert.match(run.stderr, new RegExp(says.replace(/-/g, '\\-')), args.join(' '));
    }
  });

  for (const name of names) {
    test(name, () => {
      const expected = expectedHashes(name);
      assert.ok(expected.length > 0, `${name}.hashes is missing or empty`);
      const lines = replay(headless, name, expected.map((e) => e.frame));
      assert.equal(lines.length, expected.length, `${name} no longer reaches its last frame`);
      const i = expected.findIndex((e, at) => lines[at].hash !== e.hash);
      if (i < 0) return;
      const e = expected[i];
      let detail = '';
      if (existsSync(desktop)) {
        const there = replay(desktop, name, [e.frame])[0];
        detail = `\nfirst difference: ${firstDifference(lines[i], there) ?? 'none (the desktop differs from its hashes too)'}`;
      }
      assert.fail(`${name} first differs at frame ${e.frame}` +
                  (i > 0 ? `, agreeing still at frame ${expected[i - 1].frame}` : '') +
                  ` (recorded in scene ${e.scene}, here in ${lines[i].scene}): hash ${lines[i].hash}, recorded ${e.hash}` +
                  detail);
    });
  }
});
