// The lint of every script of the browser build, its tests and its
// benchmarks (scripts/web-test.sh runs it from the repository's root, with
// -c naming this file, so the patterns below are from there). The
// recommended rules, and no name used that the place a script runs in does
// not define: the page's modules run in a page, the painting worker in a
// worker, the service worker in its own scope, the tests and benchmarks
// under node, with the functions they hand the browser to run in a page.
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    files: ['src/backends/web/shell/js/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: {
        ...globals.browser,
        ...globals.worker,
        // The module's glue (gyrelle.js), a classic script before the page's modules.
        createGyrelle: 'readonly',
      },
    },
  },
  {
    files: ['src/backends/web/shell/sw.js'],
    languageOptions: {
      sourceType: 'script',
      // The build writes the list of the site's files in its place.
      globals: { ...globals.serviceworker, __FILES__: 'readonly' },
    },
  },
  {
    files: ['tests/web/*.js', 'bench/web/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
