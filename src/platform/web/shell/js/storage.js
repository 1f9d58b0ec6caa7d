// The player's files in the browser. The module's data folder is an IDBFS
// mount: the game's storage works on it as on any folder (atomic replace,
// backups, setting damaged files aside), and every change is copied to
// IndexedDB right after the frame that made it, in one transaction, so a
// closed tab loses nothing the player earned.
'use strict';

(function () {
  const GW = (window.GyrelleWeb = window.GyrelleWeb || {});

  class Store {
    constructor() {
      this.fs = null;
      this.dir = null;
      this.persistent = false;  // IndexedDB is there and was read
      this.signature = '';
      this.changed = false;  // a call that can change a file ran since the last look
      this.syncing = false;
      this.again = false;
      this.asked = false;
      this.syncs = 0;  // completed copies to IndexedDB, for the tests
      this.frozen = false;  // handed over to another page: never write again
    }

    // As the module starts: mounts `dir` and reads it back from
    // IndexedDB before main() runs, once `mayRead` settles (another page
    // may be playing on the same saves). The database opens meanwhile.
    // Without IndexedDB (some private modes) the game still runs, on
    // memory only.
    mount(module, dir, mayRead = Promise.resolve()) {
      const FS = module.FS;
      this.fs = FS;
      this.dir = dir;
      try {
        FS.mkdir(dir);
      } catch (e) {
        /* already there */
      }
      // main() waits for this page's turn whether or not the saves can be kept.
      module.addRunDependency('gyrelle-storage');
      const started = () => module.removeRunDependency('gyrelle-storage');
      if (!window.indexedDB || !FS.filesystems.IDBFS) {
        console.warn('gyrelle: no IndexedDB, progress will not be kept');
        mayRead.then(started);
        return;
      }
      const IDBFS = FS.filesystems.IDBFS;
      FS.mount(IDBFS, {}, dir);
      this.watchChanges(FS);
      // The file system keeps the database it opened, by folder; one that
      // cannot be opened is named by the read below.
      const opened = new Promise((done) => IDBFS.getDB(dir, () => done()));
      Promise.all([opened, mayRead]).then(() => FS.syncfs(true, (error) => {
        if (error) console.warn('gyrelle: cannot read the saved progress: ' + error);
        else this.persistent = true;
        this.signature = this.currentSignature();
        started();
      }));
    }

    // Every file system call that can change a file marks the folder as
    // maybe changed (the module's own calls go through these same functions),
    // so it is walked only after the frames that wrote, not after every one.
    watchChanges(FS) {
      for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'mknod', 'truncate', 'ftruncate', 'symlink', 'utime']) {
        const original = FS[name];
        if (typeof original !== 'function') continue;
        FS[name] = (...args) => {
          this.changed = true;
          return original.apply(FS, args);
        };
      }
    }

    // Names, sizes and change times of everything in the folder.
    currentSignature() {
      const FS = this.fs;
      const parts = [];
      const walk = (path) => {
        let names;
        try {
          names = FS.readdir(path);
        } catch (e) {
          return;
        }
        for (const name of names.sort()) {
          if (name === '.' || name === '..') continue;
          const full = path + '/' + name;
          const st = FS.stat(full);
          parts.push(full + ':' + st.size + ':' + st.mtime.getTime());
          if (FS.isDir(st.mode)) walk(full);
        }
      };
      walk(this.dir);
      return parts.join('|');
    }

    // After every frame batch: copies the folder to IndexedDB when it changed.
    check() {
      if (!this.persistent || this.frozen || !this.changed) return;
      this.changed = false;
      const now = this.currentSignature();
      if (now === this.signature) return;
      this.signature = now;
      this.sync();
    }

    sync() {
      if (this.syncing) {
        this.again = true;  // one more copy once this one is done
        return;
      }
      this.syncing = true;
      this.fs.syncfs(false, (error) => {
        this.syncing = false;
        if (error) console.warn('gyrelle: cannot save the progress: ' + error);
        else this.syncs++;
        if (this.again) {
          this.again = false;
          this.sync();
        }
      });
      this.askToKeep();
    }

    // Once there is something worth keeping, ask the browser not to evict it.
    askToKeep() {
      if (this.asked || !navigator.storage || !navigator.storage.persist) return;
      this.asked = true;
      navigator.storage.persisted().then((kept) => kept || navigator.storage.persist()).catch(() => {});
    }

    // The page is going away or being hidden: copy whatever is new now.
    flush() {
      if (this.fs) this.check();
    }

    // Copies what is new, then resolves once nothing is left to copy, and
    // from then on writes nothing: another page takes over the saves.
    idle() {
      this.flush();
      return new Promise((resolve) => {
        const wait = () => {
          if (this.syncing || this.again) {
            setTimeout(wait, 20);
            return;
          }
          this.frozen = true;
          resolve();
        };
        wait();
      });
    }
  }

  GW.storage = new Store();
})();
