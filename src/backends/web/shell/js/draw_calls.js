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

// What a call paints with, by kind, in the order compared. A sprite's alpha
// comes last, so that what it shows can be compared alpha aside.
const FIELDS = {
  rect: ['x', 'y', 'w', 'h', 'color', 'alpha'],
  circle: ['cx', 'cy', 'rx', 'ry', 'segments', 'color', 'alpha'],
  sprite: ['file', 'width', 'height', 'rasterX', 'rasterY', 'atX', 'atY', 'left', 'top', 'boxW', 'boxH', 'angle', 'flips',
           'blend', 'alpha'],
  text: ['font', 'px', 'text', 'x', 'y', 'halign', 'valign', 'angle', 'color', 'alpha'],
  snapshot: ['id', 'version', 'x', 'y', 'w', 'h'],
};
const SPRITE_SHAPE = FIELDS.sprite.slice(0, -1);

// Numbers to a thousandth, since what the game recomputes each frame
// drifts in its last digits, which no pixel shows.
function same(x, y) {
  return x === y || (typeof x === 'number' && typeof y === 'number' && Math.round(x * 1000) === Math.round(y * 1000));
}

function sameFields(a, b, fields) {
  for (let i = 0; i < fields.length; i++) if (!same(a[fields[i]], b[fields[i]])) return false;
  return true;
}

// Whether two calls paint the same. Each picture's calls are compared with
// the last one's, so this makes nothing: text keys made for it were most
// of what the page's script let go of each frame, which in time grew the
// script's young heap.
export function sameCall(a, b) {
  return a.kind === b.kind && sameFields(a, b, FIELDS[a.kind]);
}

// Whether two sprite calls draw the same but for their alpha.
export function sameSprite(a, b) {
  return a.kind === 'sprite' && b.kind === 'sprite' && sameFields(a, b, SPRITE_SHAPE);
}

// A turned sprite's call, its alpha left out (it is applied when the
// sprite is copied), as text, numbers to a thousandth as calls are compared.
export function turnedKey(call) {
  let key = 'turned';
  for (const field of SPRITE_SHAPE) {
    const v = call[field];
    key += ',' + (typeof v === 'number' ? Math.round(v * 1000) : v);
  }
  return key;
}
