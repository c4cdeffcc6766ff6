// The tree's JavaScript: the page's modules in web/page run in the browser; the tests, the
// page's server, the web benchmark and this file run in node.
import js from '@eslint/js';
import globals from 'globals';

export default [
    js.configs.recommended,
    {
        files: ['web/page/**/*.js'],
        languageOptions: {
            sourceType: 'module',
            globals: { ...globals.browser, createDostenModule: 'readonly' },
        },
    },
    {
        files: ['web/page/from-disk.js'],
        languageOptions: { sourceType: 'script' },
    },
    {
        files: ['**/*.mjs', 'bench/web'],
        languageOptions: { sourceType: 'module', globals: globals.node },
    },
];
