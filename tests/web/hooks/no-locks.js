// The page as a browser without Web Locks has it (as every page served over
// plain http from a host other than localhost does): the game falls back on
// a lock of its own.
delete Navigator.prototype.locks;
