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
export function descendants(root) {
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

// WebKit's processes go by their programs' names, and the X server that
// composites its window is weighed beside them.
const PROGRAMS = {
  MiniBrowser: 'webkit-ui',
  WebKitWebProcess: 'webkit-web',
  WebKitNetworkProcess: 'webkit-network',
  WebKitGPUProcess: 'webkit-gpu',
  Xvfb: 'x-server',
};

function processType(pid) {
  const cmdline = read(`/proc/${pid}/cmdline`) || '';
  const type = cmdline.match(/--type=([a-z-]+)/);
  if (type) return type[1];
  return PROGRAMS[cmdline.split('\0')[0].split('/').pop()] || 'browser';
}

// What a thread does, by its process's type and the thread's name.
function kindOf(type, thread) {
  if (type === 'renderer') {
    if (thread === 'chromium' || thread.startsWith('CrRendererMain')) return 'page: main thread';
    if (thread.startsWith('DedicatedWorker')) return 'page: workers';
    if (thread.startsWith('Compositor')) return 'page: compositor';
    return 'page: other threads';
  }
  if (type === 'webkit-web') {
    if (thread.startsWith('WebKitWebProces')) return 'web process: main thread';
    if (thread.endsWith('eadedCompositor')) return 'web process: compositor';  // the end of a long name is kept
    if (thread.startsWith('llvmpipe')) return 'web process: GL on the CPU (llvmpipe)';
    return 'web process: other threads';
  }
  if (type === 'webkit-ui') return 'UI process (MiniBrowser)';
  if (type === 'webkit-network') return 'network process';
  if (type === 'webkit-gpu') return 'GPU process';
  if (type === 'x-server') return 'X server (compositing the window)';
  if (type === 'gpu-process') return 'GPU process (compositing)';
  if (type === 'utility') return 'services (audio, network)';
  if (type === 'browser') return 'browser process';
  return 'other processes';
}

// CPU so far of every thread of the processes `pids` (by default, all
// this one started: the browser and its helpers), in milliseconds:
// [{ pid, tid, type, kind, ms }].
export function cpuSnapshot(pids = descendants(process.pid)) {
  const threads = [];
  for (const pid of pids) {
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
  const m = memoryOf(pid);
  return m ? m.pss : null;
}

// A process's PSS in bytes, whole and by kind of page: anonymous (its own
// heaps, which only it uses), file-backed (the browser's code, its share of
// which moves as other processes running the same browser come and go) and
// shared memory (with the browser's other processes); null once it is gone.
export function memoryOf(pid) {
  const text = read(`/proc/${pid}/smaps_rollup`);
  if (!text) return null;
  const kb = (name) => {
    const m = text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'));
    return m ? Number(m[1]) * 1024 : 0;
  };
  return { pss: kb('Pss'), anon: kb('Pss_Anon'), file: kb('Pss_File'), shmem: kb('Pss_Shmem') };
}
