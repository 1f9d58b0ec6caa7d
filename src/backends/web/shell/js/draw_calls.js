// The renderer's drawing calls as the painter keeps them: one object per
// call, made where the module's arguments arrive (canvas.js), its fields
// named. Every call of a kind is made by the same function, so the script
// engine sees one shape for each, and a picture's calls cost one object
// apiece. `box` and `steady` are the compositor's, filled in as it paints.

export const rectCall = (x, y, w, h, color, alpha) => ({ kind: 'rect', x, y, w, h, color, alpha, box: null, steady: false });

export const circleCall = (cx, cy, rx, ry, segments, color, alpha) =>
  ({ kind: 'circle', cx, cy, rx, ry, segments, color, alpha, box: null, steady: false });

// `width` x `height` is the frame in sprite pixels, `rasterX` x `rasterY`
// the raster's pixels per sprite pixel; the image goes in a `boxW` x `boxH`
// box whose origin, (`left`, `top`) in it, lands at (`atX`, `atY`), turned
// `angle` degrees counterclockwise about it and mirrored by `flips` (1
// across, 2 up and down); `blend` tints it.
export const spriteCall = (file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha) =>
  ({ kind: 'sprite', file, width, height, rasterX, rasterY, atX, atY, left, top, boxW, boxH, angle, flips, blend, alpha,
     box: null, steady: false });

// halign 0 left, 1 centre, 2 right; valign 0 top, 1 middle, 2 bottom.
export const textCall = (font, px, text, x, y, halign, valign, angle, color, alpha) =>
  ({ kind: 'text', font, px, text, x, y, halign, valign, angle, color, alpha, box: null, steady: false });

// `version` is the painter's: how many times the snapshot had been taken when it was drawn.
export const snapshotCall = (id, x, y, w, h) => ({ kind: 'snapshot', id, version: 0, x, y, w, h, box: null, steady: false });

// Numbers to a thousandth, since what the game recomputes each frame
// drifts in its last digits, which no pixel shows. The comparisons below
// name every field rather than loop over their names: a field read by a
// name the engine cannot see ahead hands its number over in a fresh box,
// which at every call of every picture was more than the calls themselves.
const near = (x, y) => x === y || Math.round(x * 1000) === Math.round(y * 1000);

const sameRect = (a, b) =>
  near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h) && near(a.color, b.color) && near(a.alpha, b.alpha);

const sameCircle = (a, b) =>
  near(a.cx, b.cx) && near(a.cy, b.cy) && near(a.rx, b.rx) && near(a.ry, b.ry) && near(a.segments, b.segments) &&
  near(a.color, b.color) && near(a.alpha, b.alpha);

// Everything a sprite call shows but its alpha.
const sameSpriteShape = (a, b) =>
  a.file === b.file && near(a.width, b.width) && near(a.height, b.height) && near(a.rasterX, b.rasterX) &&
  near(a.rasterY, b.rasterY) && near(a.atX, b.atX) && near(a.atY, b.atY) && near(a.left, b.left) && near(a.top, b.top) &&
  near(a.boxW, b.boxW) && near(a.boxH, b.boxH) && near(a.angle, b.angle) && near(a.flips, b.flips) && near(a.blend, b.blend);

const sameText = (a, b) =>
  a.font === b.font && near(a.px, b.px) && a.text === b.text && near(a.x, b.x) && near(a.y, b.y) &&
  near(a.halign, b.halign) && near(a.valign, b.valign) && near(a.angle, b.angle) && near(a.color, b.color) &&
  near(a.alpha, b.alpha);

const sameSnapshot = (a, b) =>
  a.id === b.id && a.version === b.version && near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);

// Whether two calls paint the same. Each picture's calls are compared with
// the last one's, so this makes nothing: text keys made for it were most
// of what the page's script let go of each frame, which in time grew the
// script's young heap.
export function sameCall(a, b) {
  if (a.kind !== b.kind) return false;
  switch (a.kind) {
    case 'rect': return sameRect(a, b);
    case 'circle': return sameCircle(a, b);
    case 'sprite': return sameSpriteShape(a, b) && near(a.alpha, b.alpha);
    case 'text': return sameText(a, b);
    case 'snapshot': return sameSnapshot(a, b);
  }
  return false;
}

// Whether two sprite calls draw the same but for their alpha.
export function sameSprite(a, b) {
  return a.kind === 'sprite' && b.kind === 'sprite' && sameSpriteShape(a, b);
}

const thousandths = (v) => Math.round(v * 1000);

// A turned sprite's call, its alpha left out (it is applied when the
// sprite is copied), as text, numbers to a thousandth as calls are compared.
export function turnedKey(c) {
  return 'turned,' + c.file + ',' + thousandths(c.width) + ',' + thousandths(c.height) + ',' + thousandths(c.rasterX) + ',' +
         thousandths(c.rasterY) + ',' + thousandths(c.atX) + ',' + thousandths(c.atY) + ',' + thousandths(c.left) + ',' +
         thousandths(c.top) + ',' + thousandths(c.boxW) + ',' + thousandths(c.boxH) + ',' + thousandths(c.angle) + ',' +
         thousandths(c.flips) + ',' + thousandths(c.blend);
}
