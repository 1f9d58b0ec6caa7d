// The game's 0xRRGGBB colours as the canvas takes them.

const cssColors = new Map();  // a picture uses few colours, every frame

export function cssColor(rgb) {
  let css = cssColors.get(rgb);
  if (css === undefined) {
    css = '#' + (rgb & 0xffffff).toString(16).padStart(6, '0');
    if (cssColors.size < 1024) cssColors.set(rgb, css);
  }
  return css;
}

// A colour multiplied by a tint, channel by channel, as the desktop's colour modulation does.
export function tinted(rgb, tint) {
  let out = 0;
  for (const shift of [16, 8, 0]) out |= Math.round((((rgb >> shift) & 255) * ((tint >> shift) & 255)) / 255) << shift;
  return out;
}
