// What the first picture waits on, and how it is fetched. In the page it
// is all asked for as the page starts, before the rest of its scripts have
// loaded: the module compiles as it downloads, and the fonts and the art
// come in meanwhile. The painting worker fetches its own with the same
// helpers.
'use strict';

(function (global) {
  const GW = (global.GyrelleWeb = global.GyrelleWeb || {});
  const WASM = 'gyrelle.wasm';

  function fetchOk(url) {
    return fetch(url).then((r) => {
      if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
      return r;
    });
  }

  // fonts.json and each face's file by its name there, from the site at `base`.
  async function fetchFonts(base) {
    const table = await fetchOk(base + 'fonts/fonts.json').then((r) => r.json());
    const files = {};
    await Promise.all(Object.values(table.faces).map(async (face) => {
      files[face.url] = await fetchOk(base + 'fonts/' + face.url).then((r) => r.arrayBuffer());
    }));
    return { table, files };
  }

  // The art's SVG text by frame (art.json).
  const fetchArt = (base) => fetchOk(base + 'art.json').then((r) => r.json());

  // A server that does not call the module application/wasm gets it compiled whole.
  function compileModule() {
    const whole = () => fetchOk(WASM).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
    if (!WebAssembly.compileStreaming) return whole();
    return WebAssembly.compileStreaming(fetchOk(WASM)).catch(whole);
  }

  GW.fetchOk = fetchOk;
  GW.fetchFonts = fetchFonts;
  GW.fetchArt = fetchArt;

  if (typeof document === 'undefined') return;  // in the worker
  // A promise's failure is read when it is used; until then it is no fault.
  const kept = (promise) => {
    promise.catch(() => {});
    return promise;
  };
  // The fonts and art only where the page paints: the worker fetches its own.
  const inPage = new URLSearchParams(location.search).get('painter') !== 'worker';
  GW.early = {
    module: kept(compileModule()),
    fonts: inPage ? kept(fetchFonts('')) : null,
    art: inPage ? kept(fetchArt('')) : null,
  };
})(typeof window !== 'undefined' ? window : self);
