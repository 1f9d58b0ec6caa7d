// Boxes on the canvas, [x, y, w, h] in canvas pixels.

// The bounding box of a box [left, top, w, h] given about an origin at
// (x, y), turned `angle` degrees counterclockwise about it.
export function turnedBox(x, y, left, top, w, h, angle) {
  if (angle === 0) return [x + left, y + top, w, h];
  const a = (-angle * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (let corner = 0; corner < 4; corner++) {
    const u = corner & 1 ? left + w : left, v = corner & 2 ? top + h : top;
    const px = x + u * c - v * s, py = y + u * s + v * c;
    x0 = Math.min(x0, px); y0 = Math.min(y0, py); x1 = Math.max(x1, px); y1 = Math.max(y1, py);
  }
  return [x0, y0, x1 - x0, y1 - y0];
}

// Where a sprite call's image lands (before any smoothing at its edges).
export function spriteBox(call) {
  return turnedBox(call.atX, call.atY, -call.left, -call.top, call.boxW, call.boxH, call.angle);
}

export function grow([x, y, w, h], m) {
  return [x - m, y - m, w + 2 * m, h + 2 * m];
}

// In whole pixels, inside the canvas.
export function clampBox([x, y, w, h], cw, ch) {
  const x0 = Math.max(0, Math.floor(x)), y0 = Math.max(0, Math.floor(y));
  const x1 = Math.min(cw, Math.ceil(x + w)), y1 = Math.min(ch, Math.ceil(y + h));
  return [x0, y0, x1 - x0, y1 - y0];
}

export function overlaps(a, b) {
  return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
}

export function overlapsAny(box, boxes) {
  for (const b of boxes) if (overlaps(box, b)) return true;
  return false;
}

// Boxes whose union costs no more pixels than the two apart become that
// union, until no two do. Painting a pixel twice gives the same picture,
// so boxes that stay apart may overlap.
export function mergeBoxes(boxes) {
  const out = [];
  for (let b of boxes) {
    for (let i = 0; i < out.length; i++) {
      const o = out[i];
      const x0 = Math.min(o[0], b[0]), y0 = Math.min(o[1], b[1]);
      const w = Math.max(o[0] + o[2], b[0] + b[2]) - x0, h = Math.max(o[1] + o[3], b[1] + b[3]) - y0;
      if (w * h > o[2] * o[3] + b[2] * b[3]) continue;
      b = [x0, y0, w, h];
      out.splice(i, 1);
      i = -1;
    }
    out.push(b);
  }
  return out;
}
