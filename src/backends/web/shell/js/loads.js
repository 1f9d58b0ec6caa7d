// What the first picture waits on, asked for as the page starts: the
// module compiles as it downloads, and the fonts and the art come in
// meanwhile. The page's first module, so that this starts before the rest
// of its scripts run; the painting worker fetches its own.
import { fetchArt, fetchFonts, fetchOk } from './fetches.js';

const WASM = 'gyrelle.wasm';

// A server that does not call the module application/wasm gets it compiled whole.
function compileModule() {
  const whole = () => fetchOk(WASM).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
  if (!WebAssembly.compileStreaming) return whole();
  return WebAssembly.compileStreaming(fetchOk(WASM)).catch(whole);
}

// A promise's failure is read when it is used; until then it is no fault.
const kept = (promise) => {
  promise.catch(() => {});
  return promise;
};

// The fonts and art only where the page paints: the worker fetches its own.
const inPage = new URLSearchParams(location.search).get('painter') !== 'worker';
export const early = {
  module: kept(compileModule()),
  fonts: inPage ? kept(fetchFonts('')) : null,
  art: inPage ? kept(fetchArt('')) : null,
};
