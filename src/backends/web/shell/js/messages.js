// The messages between the page (canvas.js) and the painting worker
// (paint_worker.js), by the `type` each carries: one table, so that neither
// side can send what the other does not listen for.
export const Message = Object.freeze({
  CAN: 'can',          // worker -> page, first: { ok }, whether it can paint at all
  ATTACH: 'attach',    // page -> worker: { canvas, size }, the game's canvas handed over
  PICTURE: 'picture',  // page -> worker: { calls }, a picture's calls and those before it
  DONE: 'done',        // worker -> page: { frames }, a picture list painted (or held back)
  PAINTED: 'painted',  // worker -> page: { frames }, a held-back picture painted since
  FONTS: 'fonts',      // worker -> page: { table, files }, the fonts it fetched
  ART: 'art',          // worker -> page: { bundle }, the art it fetched; page -> worker: { polygons }, art added later
  RASTER: 'raster',    // worker -> page: a raster asked for; page -> worker: { key, file, bitmap }, it drawn
  FAILED: 'failed',    // worker -> page: { why }, no fonts or art
  READ: 'read',        // page -> worker: { next }, the canvas's pixels asked for; worker -> page: { read }
});
