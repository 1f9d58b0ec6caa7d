// A problem the player cannot fix, named once in the console however often it recurs.
const warned = new Set();

export function warnOnce(what) {
  if (warned.has(what)) return;
  warned.add(what);
  console.warn('gyrelle: ' + what);
}
