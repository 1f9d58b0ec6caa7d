// The player's files in the browser. The module's data folder is an
// ordinary folder of its in-memory file system: the game's storage works on
// it as on any folder (atomic replace, backups, setting damaged files
// aside). Its copy in IndexedDB is read before main() runs, and every change
// is written back right after the frame that made it, in one transaction, so
// a closed tab loses nothing the player earned. When the copy cannot be kept
// (no IndexedDB, a full disk, the site's data cleared while playing) the
// page says so and keeps trying.
// The layout Emscripten's IDBFS made (a database named after the folder,
// one store of entries by path, indexed by time), kept so that saves made
// by earlier builds load, and an older build's copy served offline reads ours.

import { onePlayer } from './one_player.js';

const DB_VERSION = 21;
const STORE = 'FILE_DATA';
const RETRY_MS = 2000;  // a copy that failed is tried again after this, frames or not

function errorName(e) {
  return (e && e.name) || String(e);
}

class Store {
  constructor() {
    this.fs = null;
    this.dir = null;
    this.db = null;
    this.opening = null;  // a promise while the database is being (re)opened
    this.reading = null;  // a promise of the entries read at start
    this.loaded = undefined;  // those entries, once read (null: none could be)
    this.persistent = false;  // the saves were read from IndexedDB
    this.known = false;  // what IndexedDB holds is what this page started from (or nothing)
    // Path -> signature of what IndexedDB holds once the copies under way
    // are in; null when not known, so the next copy writes everything.
    this.queued = null;
    this.failures = 0;  // copies that failed; a copy counts as done only if none failed since it began
    this.changed = false;  // a call that can change a file ran since the last look
    this.writing = 0;  // transactions under way
    this.retry = null;
    this.syncs = 0;  // completed copies to IndexedDB, for the tests
    this.frozen = false;  // handed over to another page: never write again
    this.asked = false;
    this.trouble = null;  // null, 'unavailable', 'full' or 'cleared'
    this.onTrouble = () => {};
  }

  // At once, beside the module's download: opens the database, and reads
  // it once `mayRead` settles (another page may be playing on the same
  // saves). restore() puts what was read into the module's folder.
  load(dir, mayRead = Promise.resolve()) {
    this.dir = dir;
    const opened = this.open();
    this.reading = Promise.all([opened, mayRead]).then(([db]) => (db ? this.readAll(db) : null)).then((entries) => {
      this.loaded = entries;
      return entries;
    });
  }

  // Resolves to the database, or null (and the trouble noted) when there is none.
  open() {
    if (!window.indexedDB) return Promise.resolve(this.unavailable('no IndexedDB'));
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(this.dir, DB_VERSION);
      } catch (e) {
        resolve(this.unavailable(e));
        return;
      }
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(STORE)
          ? request.transaction.objectStore(STORE) : db.createObjectStore(STORE);
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = () => {
        const db = request.result;
        // Deleted underneath the page (another tab, the browser's "clear
        // site data"): let go, so the deletion goes through, and start again.
        db.onversionchange = () => this.lost(db);
        db.onclose = () => this.lost(db);
        this.db = db;
        resolve(db);
      };
      request.onerror = (e) => {
        e.preventDefault();
        resolve(this.unavailable(request.error));
      };
    });
  }

  unavailable(why) {
    this.setTrouble('unavailable', 'cannot open the saves\' database: ' + errorName(why));
    return null;
  }

  // Every entry, as [path, {timestamp, mode, contents}], in path order.
  readAll(db) {
    return new Promise((resolve) => {
      let tx;
      try {
        tx = db.transaction(STORE, 'readonly');
      } catch (e) {
        resolve(this.unreadable(e));
        return;
      }
      const store = tx.objectStore(STORE);
      const keys = store.getAllKeys();
      const values = store.getAll();
      tx.oncomplete = () => resolve(keys.result.map((key, i) => [String(key), values.result[i]]));
      tx.onabort = () => resolve(this.unreadable(tx.error));
    });
  }

  unreadable(why) {
    this.setTrouble('unavailable', 'cannot read the saved progress: ' + errorName(why));
    return null;
  }

  // From the module's preRun, where its memory and file system are up and
  // main() has not run: the saves go into the folder, at once when read
  // already, else main() waits for them.
  restore(module) {
    const FS = module.FS;
    this.fs = FS;
    try {
      FS.mkdir(this.dir);
    } catch {
      /* already there */
    }
    if (this.loaded !== undefined) {
      this.apply(this.loaded);
      return;
    }
    module.addRunDependency('gyrelle-saves');
    this.reading.then((entries) => {
      this.apply(entries);
      module.removeRunDependency('gyrelle-saves');
    });
  }

  apply(entries) {
    const FS = this.fs;
    if (entries) {
      const inside = this.dir + '/';
      for (const [path, entry] of entries) {
        if (!path.startsWith(inside) || !entry) continue;
        try {
          if (FS.isDir(entry.mode)) FS.mkdirTree(path, entry.mode);
          else if (FS.isFile(entry.mode)) FS.writeFile(path, entry.contents);
          else continue;
          FS.chmod(path, entry.mode);
          const time = new Date(entry.timestamp).getTime();
          FS.utime(path, time, time);
        } catch (e) {
          console.warn('gyrelle: cannot restore ' + path + ': ' + e);
        }
      }
      this.persistent = true;
      this.known = true;
      this.queued = this.signatures(this.walk());
    }
    this.watchChanges(FS);
  }

  // Every file system call that can change a file marks the folder as
  // maybe changed (the module's own calls go through these same functions),
  // so it is walked only after the frames that wrote, not after every one.
  watchChanges(FS) {
    for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'mknod', 'truncate', 'ftruncate', 'symlink', 'utime', 'chmod']) {
      const original = FS[name];
      if (typeof original !== 'function') continue;
      FS[name] = (...args) => {
        this.changed = true;
        return original.apply(FS, args);
      };
    }
  }

  // Path -> stat of everything in the folder.
  walk() {
    const FS = this.fs;
    const found = new Map();
    const visit = (path) => {
      let names;
      try {
        names = FS.readdir(path);
      } catch {
        return;
      }
      for (const name of names) {
        if (name === '.' || name === '..') continue;
        const full = path + '/' + name;
        const st = FS.stat(full);
        if (!FS.isDir(st.mode) && !FS.isFile(st.mode)) continue;
        found.set(full, st);
        if (FS.isDir(st.mode)) visit(full);
      }
    };
    visit(this.dir);
    return found;
  }

  signatures(stats) {
    const out = new Map();
    for (const [path, st] of stats) out.set(path, st.mode + ':' + st.size + ':' + st.mtime.getTime());
    return out;
  }

  // After every frame batch: copies the folder to IndexedDB when it changed.
  check() {
    if (this.changed) this.write();
  }

  // Starts the copy of whatever is new, in one transaction begun before
  // this returns (so it is under way even from a page going away). After a
  // failure everything is written again, replacing what the store held.
  write() {
    if (!this.fs || this.frozen || !onePlayer.mayWrite()) return;
    this.changed = false;
    if (!this.db) {
      this.reopen();
      return;
    }
    const stats = this.walk();
    const now = this.signatures(stats);
    const before = this.queued;
    const put = [...now.keys()].filter((p) => !before || before.get(p) !== now.get(p));
    const gone = before ? [...before.keys()].filter((p) => !now.has(p)) : [];
    if (!put.length && !gone.length && before) return;
    let tx;
    try {
      tx = this.db.transaction(STORE, 'readwrite');
    } catch {
      this.lost(this.db);  // closing underneath us
      return;
    }
    const failures = this.failures;
    let settled = false;
    const settle = (error) => {
      if (settled) return;
      settled = true;
      this.writing--;
      if (error === undefined) {
        this.syncs++;
        this.known = true;
        if (this.failures === failures) this.setTrouble(null);
      } else {
        this.failed(error);
      }
    };
    this.writing++;
    this.queued = now;
    tx.oncomplete = () => settle();
    tx.onabort = () => settle(tx.error);
    const store = tx.objectStore(STORE);
    const entries = () => {
      try {
        if (!before) store.clear();
        for (const path of put) {
          const st = stats.get(path);
          const entry = { timestamp: st.mtime, mode: st.mode };
          if (this.fs.isFile(st.mode)) entry.contents = this.fs.readFile(path);
          store.put(entry, path);
        }
        for (const path of gone) store.delete(path);
      } catch (e) {
        settle(e);  // refused at once (a full disk may say so here too): nothing of it is kept
        try {
          tx.abort();
        } catch {
          /* over already */
        }
        return false;
      }
      return true;
    };
    if (this.known) {
      // No more requests: the browser need not wait for us to commit.
      if (entries() && tx.commit) tx.commit();
    } else {
      // Not read at start: write only over an empty store, never over saves this page never saw.
      const count = store.count();
      count.onsuccess = () => (count.result === 0 ? entries() : tx.abort());
    }
    this.askToKeep();
  }

  failed(error) {
    this.failures++;
    this.queued = null;
    if (this.frozen) return;
    const name = errorName(error);
    if (!error && !this.known) this.setTrouble('unavailable', 'the saves\' database holds saves this page did not read');
    else if (name === 'QuotaExceededError') this.setTrouble('full', 'the browser\'s storage is full');
    else if (this.db) this.setTrouble(this.trouble || 'unavailable', 'cannot save the progress: ' + name);
    this.retryLater();
  }

  // The database went away underneath the page: the next copy opens it
  // afresh (made anew, empty) and writes the whole folder.
  lost(db) {
    if (db !== this.db) return;
    db.close();
    this.db = null;
    this.failures++;
    this.queued = null;
    if (this.frozen) return;
    this.setTrouble('cleared', 'the saves\' database was closed or deleted underneath the page');
    this.retryLater();
  }

  reopen() {
    if (this.opening) return;
    this.opening = this.open().then((db) => {
      this.opening = null;
      if (db) this.write();
      else this.retryLater();
    });
  }

  retryLater() {
    if (this.retry || this.frozen || !window.indexedDB) return;
    this.retry = setTimeout(() => {
      this.retry = null;
      this.write();
    }, RETRY_MS);
  }

  // Named in the console once each time it begins, not at every try.
  setTrouble(trouble, why) {
    if (this.frozen || trouble === this.trouble) return;
    if (trouble) console.warn('gyrelle: progress is not being kept: ' + why);
    else console.log('gyrelle: progress is kept again');
    this.trouble = trouble;
    this.onTrouble(trouble);
  }

  // Once there is something worth keeping, ask the browser not to evict it.
  askToKeep() {
    if (this.asked || !navigator.storage || !navigator.storage.persist) return;
    this.asked = true;
    navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).catch(() => {});
  }

  get busy() {
    return this.writing > 0 || this.opening !== null;
  }

  // The page is going away or being hidden: copy whatever is new now, and
  // try again at once what failed.
  flush() {
    if (!this.fs) return;
    if (this.changed || this.trouble) this.write();
  }

  // This page may not write any more (another took over the saves), nor
  // speak of them.
  freeze() {
    this.frozen = true;
    if (this.retry) clearTimeout(this.retry);
    this.retry = null;
    if (this.trouble) {
      this.trouble = null;
      this.onTrouble(null);
    }
  }

  // Copies what is new, then resolves once nothing is left under way, and
  // from then on writes nothing: another page takes over the saves.
  idle() {
    this.flush();
    return new Promise((resolve) => {
      const wait = () => {
        if (this.busy) {
          setTimeout(wait, 20);
          return;
        }
        this.freeze();
        resolve();
      };
      wait();
    });
  }
}

export const storage = new Store();
