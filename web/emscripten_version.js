// The emscripten release the module is built with, as Module.emscriptenVersion: the page's
// storage checks it before it works inside the file system (web/page/storage.js).
mergeInto(LibraryManager.library, {
  dosten_emscripten_version__postset: "Module['emscriptenVersion'] = '{{{ EMSCRIPTEN_VERSION }}}';",
  dosten_emscripten_version: function() {},
});
