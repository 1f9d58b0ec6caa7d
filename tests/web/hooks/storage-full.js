// A browser whose storage is full: while window.storageFull holds (the test
// lets go of it), every transaction that writes to IndexedDB is refused when
// it commits, with a QuotaExceededError, as a full disk refuses it.
(() => {
  window.storageFull = true;
  const transaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
    const tx = transaction.call(this, names, mode, ...rest);
    if (!window.storageFull || mode !== 'readwrite') return tx;
    const full = new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    Object.defineProperty(tx, 'error', { get: () => full });
    let refused = false;
    const refuse = () => {
      if (refused) return;
      refused = true;
      tx.abort();
    };
    tx.commit = refuse;
    queueMicrotask(refuse);  // once its requests are in, before any can complete
    return tx;
  };
})();
