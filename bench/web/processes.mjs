// The browser's processes and threads as /proc has them: the CPU time each
// kind of work has taken (the page's main thread, its workers, its
// compositor, the GPU process's compositing, the browser's own process and
// its services), and a process's proportional memory (PSS), so a game is
// weighed by all it costs the phone and not by its main thread alone.

import { readdirSync, readFileSync } from 'node:fs';

const TICK_MS = 10;  // USER_HZ is 100 on Linux

function read(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null;  // gone meanwhile
  }
}

function statFields(text) {
  return text.slice(text.lastIndexOf(')') + 2).split(' ');
}

// Every process started from `root` (the browser and all its helpers).
function descendants(root) {
  const parent = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const text = read(`/proc/${name}/stat`);
    if (text) parent.set(Number(name), Number(statFields(text)[1]));
  }
  const out = [];
  const todo = [root];
  while (todo.length) {
    const p = todo.pop();
    for (const [pid, pp] of parent)
      if (pp === p) {
        out.push(pid);
        todo.push(pid);
      }
  }
  return out;
}

function processType(pid) {
  const cmdline = read(`/proc/${pid}/cmdline`) || '';
  const type = cmdline.match(/--type=([a-z-]+)/);
  return type ? type[1] : 'browser';
}

// What a thread does, by its process's type and the thread's name.
function kindOf(type, thread) {
  if (type === 'renderer') {
    if (thread === 'chromium' || thread.startsWith('CrRendererMain')) return 'page: main thread';
    if (thread.startsWith('DedicatedWorker')) return 'page: workers';
    if (thread.startsWith('Compositor')) return 'page: compositor';
    return 'page: other threads';
  }
  if (type === 'gpu-process') return 'GPU process (compositing)';
  if (type === 'utility') return 'services (audio, network)';
  if (type === 'browser') return 'browser process';
  return 'other processes';
}

// CPU so far of every thread of the browser's processes, in milliseconds:
// [{ pid, type, kind, ms }].
export function cpuSnapshot(root = process.pid) {
  const threads = [];
  for (const pid of descendants(root)) {
    const type = processType(pid);
    let tids = [];
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const stat = read(`/proc/${pid}/task/${tid}/stat`);
      const comm = read(`/proc/${pid}/task/${tid}/comm`);
      if (!stat || comm === null) continue;
      const f = statFields(stat);
      threads.push({ pid, tid, type, kind: kindOf(type, comm.trim()), ms: (Number(f[11]) + Number(f[12])) * TICK_MS });
    }
  }
  return threads;
}

// What each kind of work took between two snapshots (threads that started
// in between count from nothing; those that ended are lost with their
// process, which play does not do), and each process's share.
export function cpuBetween(before, after) {
  const was = new Map(before.map((t) => [`${t.pid}/${t.tid}`, t.ms]));
  const byKind = new Map();
  const byPid = new Map();
  let total = 0;
  for (const t of after) {
    const ms = t.ms - (was.get(`${t.pid}/${t.tid}`) || 0);
    if (ms <= 0) continue;
    byKind.set(t.kind, (byKind.get(t.kind) || 0) + ms);
    byPid.set(t.pid, { type: t.type, ms: ((byPid.get(t.pid) || {}).ms || 0) + ms });
    total += ms;
  }
  return { total, byKind, byPid };
}

// The renderer process that worked the most between two snapshots: the
// page's own, whichever other renderers the browser keeps spare.
export function busiestRenderer(between) {
  let best = null;
  for (const [pid, p] of between.byPid)
    if (p.type === 'renderer' && (!best || p.ms > best.ms)) best = { pid, ms: p.ms };
  return best ? best.pid : null;
}

// A process's proportional set size in bytes (its share of the memory it
// maps, shared pages split between their users), or null once it is gone.
export function pssBytes(pid) {
  const text = read(`/proc/${pid}/smaps_rollup`);
  const m = text && text.match(/^Pss:\s+(\d+) kB/m);
  return m ? Number(m[1]) * 1024 : null;
}
