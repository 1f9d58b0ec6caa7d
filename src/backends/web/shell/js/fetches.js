// The site's files the painter needs, fetched the same way by the page and
// the painting worker.

export function fetchOk(url) {
  return fetch(url).then((r) => {
    if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
    return r;
  });
}

// fonts.json and each face's file by its name there, from the site at `base`.
export async function fetchFonts(base) {
  const table = await fetchOk(base + 'fonts/fonts.json').then((r) => r.json());
  const files = {};
  await Promise.all(Object.values(table.faces).map(async (face) => {
    files[face.url] = await fetchOk(base + 'fonts/' + face.url).then((r) => r.arrayBuffer());
  }));
  return { table, files };
}

// The art's SVG text by frame (art.json).
export const fetchArt = (base) => fetchOk(base + 'art.json').then((r) => r.json());
