// A browser that keeps no IndexedDB for the page (as some private modes).
Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
