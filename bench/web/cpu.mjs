// CPU time of every process this one has started (the browser and its
// helpers: renderer, GPU, network), read from /proc, in milliseconds.

import { readdirSync, readFileSync } from 'node:fs';

const TICK_MS = 10;  // USER_HZ is 100 on Linux

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) };
  } catch {
    return null;  // gone meanwhile
  }
}

export function descendantsCpuMs(root = process.pid) {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const s = stat(name);
    if (s) all.set(Number(name), s);
  }
  const children = new Map();
  for (const [pid, s] of all) {
    if (!children.has(s.ppid)) children.set(s.ppid, []);
    children.get(s.ppid).push(pid);
  }
  let ticks = 0;
  const todo = [...(children.get(root) || [])];
  while (todo.length) {
    const pid = todo.pop();
    ticks += all.get(pid).ticks;
    todo.push(...(children.get(pid) || []));
  }
  return ticks * TICK_MS;
}
