// The page's JavaScript: its modules in web/page run in the browser.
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
];
