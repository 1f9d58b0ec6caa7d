// The bundled fonts as the canvas names them, their metrics, and the
// advance of each line drawn, measured once.

const TEXT_WIDTHS = 2048;  // measured lines kept before all are measured afresh

export class Fonts {
  constructor() {
    this.fonts = new Map();    // font asset -> { families, ascent, lineSkip } per em
    this.fontCss = new Map();  // "font|px" -> CSS font string
    this.textWidths = new Map();  // "font|px|line" -> its advance in whole pixels
  }

  // fonts.json's fonts and faces, each face's file by its name there:
  // the faces go into `fontSet` (the page's or the worker's).
  async addAll(table, files, fontSet) {
    await Promise.all(Object.values(table.faces).map(async (face) => {
      fontSet.add(await new FontFace(face.family, files[face.url]).load());
    }));
    for (const [name, font] of Object.entries(table.fonts)) this.add(name, font, table.faces);
  }

  // `faces` from fonts.json: the family names and vertical metrics of each
  // face; `font` lists an asset's faces, main first.
  add(name, font, faces) {
    const main = faces[font.faces[0]];
    const em = main.units_per_em;
    this.fonts.set(name, {
      families: font.faces.map((f) => JSON.stringify(faces[f].family)).join(', ') + ', sans-serif',
      // As FreeType rounds them on the desktop: up, in whole pixels.
      ascent: main.ascender / em,
      lineSkip: (main.ascender - main.descender + main.line_gap) / em,
    });
  }

  get(name) {
    return this.fonts.get(name);
  }

  css(name, px) {
    const key = name + '|' + px;
    let css = this.fontCss.get(key);
    if (!css) {
      const f = this.fonts.get(name);
      css = px + 'px ' + (f ? f.families : 'sans-serif');
      this.fontCss.set(key, css);
    }
    return css;
  }

  // A line's advance in whole pixels, measured once on `ctx`.
  lineWidth(ctx, font, px, line) {
    const key = font + '|' + px + '|' + line;
    let w = this.textWidths.get(key);
    if (w === undefined) {
      if (this.textWidths.size >= TEXT_WIDTHS) this.textWidths.clear();
      ctx.font = this.css(font, px);
      w = Math.ceil(ctx.measureText(line).width);
      this.textWidths.set(key, w);
    }
    return w;
  }
}
