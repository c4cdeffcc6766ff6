// The page: the menu of the programs, the canvas a program runs in, and the browser's side
// of the module's backend (console/src/backend/web): input collected here until the module
// takes it, pictures drawn, samples played through Web Audio, the drives kept in IndexedDB.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);

  // Address parameters that are settings, and the setting each one gives.
  const kAddressSettings = {
    pace: 'DOSTEN_PACE', volume: 'DOSTEN_VOLUME', clock: 'DOSTEN_CLOCK', bios: 'DOSTEN_BIOS',
    dos: 'DOSTEN_DOS_VERSION', scale: 'DOSTEN_SCALE', aspect: 'DOSTEN_ASPECT', speed: 'DOSTEN_SPEED',
  };
  const kOtherParameters = ['program', 'script', 'dump'];
  // The drives live here, in IndexedDB; the run's own files (key script, dumps) in memory.
  const kStorage = '/dosten';
  const kRunFolder = '/run';
  const kScriptFile = kRunFolder + '/script.keys';
  const kDumpFolder = kRunFolder + '/dump';

  // The kinds of input the module's backend takes (web_backend.cpp's PageInput).
  const Input = { none: 0, key: 1, breakButton: 2, close: 3, pauseButton: 4, resized: 5 };
  const Flag = { shift: 1, ctrl: 2, alt: 4, numLock: 8, repeat: 16 };
  // Seconds of samples kept queued ahead of the speaker: enough to cover the module's wakes
  // (every 5 ms while sound plays) and a late timer.
  const kAudioLead = 0.01;
  const kAudioSleepAfterMs = 1000;

  let module = null;
  let running = null;           // the name of the running program
  let pushedHistory = false;    // the program was opened from the menu (Back returns there)
  let shownFrame = false;       // the run has presented its first picture
  let shownFrameRect = null;    // where the picture is on the canvas: x, y, width, height
  let storageProblem = '';
  const input = [];
  let wake = null;              // ends the module's sleep early
  let errorLines = [];
  let outputLines = [];

  // --- The canvas ---------------------------------------------------------------------

  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const native = document.createElement('canvas');
  const scaled = document.createElement('canvas');

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      pushInput({ kind: Input.resized });
    }
  }

  // The picture's 0xRRGGBB pixels as canvas pixels.
  function imageData(pointer, width, height) {
    const pixels = module.HEAPU32.subarray(pointer >> 2, (pointer >> 2) + width * height);
    const image = new ImageData(width, height);
    const rgba = image.data;
    for (let i = 0, j = 0; i < pixels.length; ++i, j += 4) {
      const p = pixels[i];
      rgba[j] = (p >> 16) & 255;
      rgba[j + 1] = (p >> 8) & 255;
      rgba[j + 2] = p & 255;
      rgba[j + 3] = 255;
    }
    return image;
  }

  // Sharp scaling, as the window does it: whole factors without smoothing, then smoothly
  // to the frame.
  function present(pointer, width, height, frameX, frameY, frameWidth, frameHeight, scaledWidth, scaledHeight) {
    if (!shownFrame) {
      shownFrame = true;
      performance.mark('dosten-first-frame');
    }
    native.width = width;
    native.height = height;
    native.getContext('2d').putImageData(imageData(pointer, width, height), 0, 0);
    scaled.width = scaledWidth;
    scaled.height = scaledHeight;
    const scaledContext = scaled.getContext('2d');
    scaledContext.imageSmoothingEnabled = false;
    scaledContext.drawImage(native, 0, 0, scaledWidth, scaledHeight);
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.imageSmoothingEnabled = scaledWidth !== frameWidth || scaledHeight !== frameHeight;
    context.imageSmoothingQuality = 'high';
    context.drawImage(scaled, frameX, frameY, frameWidth, frameHeight);
    shownFrameRect = [frameX, frameY, frameWidth, frameHeight];
  }

  function encodePng(pointer, width, height, sizePointer) {
    native.width = width;
    native.height = height;
    native.getContext('2d').putImageData(imageData(pointer, width, height), 0, 0);
    const bytes = atob(native.toDataURL('image/png').split(',')[1]);
    const out = module._malloc(bytes.length);
    if (!out) return 0;
    for (let i = 0; i < bytes.length; ++i) module.HEAPU8[out + i] = bytes.charCodeAt(i);
    module.HEAP32[sizePointer >> 2] = bytes.length;
    return out;
  }

  // --- Input ----------------------------------------------------------------------------

  function pushInput(event) {
    if (!running) return;
    input.push(event);
    if (wake) wake();
  }

  function nextInput(codePointer, codeBytes, keyPointer, keyBytes, flagsPointer) {
    const event = input.shift();
    if (!event) return Input.none;
    module.stringToUTF8(event.code || '', codePointer, codeBytes);
    module.stringToUTF8(event.key || '', keyPointer, keyBytes);
    module.HEAP32[flagsPointer >> 2] = event.flags || 0;
    return event.kind;
  }

  // The module sleeps here: until the time is up or input comes. A wait of no length only
  // lets the browser run its own tasks (a message, which no timer clamps).
  const yieldChannel = new MessageChannel();
  let yieldDone = null;
  yieldChannel.port1.onmessage = () => { const done = yieldDone; yieldDone = null; if (done) done(); };

  function wait(ms, wakeUp) {
    let timer = 0;
    const done = () => {
      if (wake !== done) return;
      wake = null;
      clearTimeout(timer);
      yieldDone = null;
      wakeUp();
    };
    wake = done;
    if (input.length > 0 || ms < 1) {
      yieldDone = done;
      yieldChannel.port2.postMessage(0);
    } else {
      // Never early: a timer cut to whole milliseconds would leave the rest to spin.
      timer = setTimeout(done, Math.ceil(ms));
    }
  }

  function keyFlags(event) {
    return (event.shiftKey ? Flag.shift : 0) | (event.ctrlKey ? Flag.ctrl : 0) |
      (event.altKey ? Flag.alt : 0) | (event.getModifierState('NumLock') ? Flag.numLock : 0) |
      (event.repeat ? Flag.repeat : 0);
  }

  canvas.addEventListener('keydown', (event) => {
    startAudio();
    // The developer tools stay the browser's; every other key is the program's.
    if (event.code === 'F12' || event.metaKey) return;
    event.preventDefault();
    // The screenshot keys save what the page shows, as the button does.
    if (event.code === 'PrintScreen' || (event.ctrlKey && event.code === 'F5')) {
      if (!event.repeat) screenshot();
      return;
    }
    pushInput({ kind: Input.key, code: event.code, key: event.key, flags: keyFlags(event) });
  });
  canvas.addEventListener('pointerdown', () => { startAudio(); canvas.focus(); });

  // --- Sound ----------------------------------------------------------------------------

  let audio = null;
  let gain = null;
  let audioNext = 0;
  let audioAheadMost = 0;  // seconds: the most queued ahead of the speaker in this run
  let audioWallClock = 0;  // seconds on the page's clock of the last samples made while silent
  let audioSilentSince = 0;  // ms on the page's clock
  let audioAsleep = false;   // suspended by the page after a silence (not by the browser)
  let audioWaking = false;   // resumed by the page, not yet running

  function openAudio() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return 0;
    if (!audio) {
      try {
        audio = new AudioContextType({ latencyHint: 'interactive' });
      } catch (error) {
        return 0;
      }
      gain = audio.createGain();
      gain.connect(audio.destination);
      applyVolume();
    }
    audioNext = 0;
    audioWallClock = 0;
    audioSilentSince = 0;
    showAudioHint();
    return audio.sampleRate;
  }

  // Browsers start the sound only after a key or a click on the page.
  function startAudio() {
    if (audio && audio.state !== 'running' && !audioAsleep) audio.resume().then(showAudioHint, showAudioHint);
  }

  function showAudioHint() {
    $('audio-hint').hidden = !running || !audio || audio.state === 'running' || audioAsleep;
  }

  // How many samples the module should make now: up to kAudioLead past the speaker's clock;
  // before the sound may start, as many as the page's clock has moved on (they are dropped),
  // so that the program's sound keeps its time all the same.
  function samplesWanted() {
    if (!audio) return 0;
    if (audio.state !== 'running') {
      const now = performance.now() / 1000;
      const wanted = audioWallClock ? Math.round((now - audioWallClock) * audio.sampleRate) : 0;
      if (wanted > 0 || !audioWallClock) audioWallClock = now;
      return wanted;
    }
    audioWallClock = 0;
    const start = Math.max(audioNext, audio.currentTime);
    return Math.max(0, Math.round((audio.currentTime + kAudioLead - start) * audio.sampleRate));
  }

  // The samples come after the last ones; silence only takes its time. A second of silence
  // puts the audio to sleep, as a running context keeps a core busy rendering nothing; the
  // next sound wakes it.
  function playSamples(pointer, count, silent) {
    if (!audio) return;
    if (silent) {
      if (!audioSilentSince) audioSilentSince = performance.now();
      if (audio.state === 'running' && performance.now() - audioSilentSince > kAudioSleepAfterMs) {
        audioAsleep = true;
        audio.suspend();
      }
    } else {
      audioSilentSince = 0;
      if (audioAsleep) {
        audioAsleep = false;
        audioWaking = true;
        audio.resume().finally(() => { audioWaking = false; });
      }
    }
    if (audio.state !== 'running' && !audioWaking) return;
    const now = audio.currentTime;
    if (audioNext < now) audioNext = now;
    if (silent) {
      audioNext += count / audio.sampleRate;
      return;
    }
    audioAheadMost = Math.max(audioAheadMost, audioNext - now);
    const buffer = audio.createBuffer(1, count, audio.sampleRate);
    buffer.copyToChannel(module.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count), 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    source.start(audioNext);
    audioNext += count / audio.sampleRate;
  }

  function applyVolume() {
    if (gain) gain.gain.value = $('mute').checked ? 0 : Number($('volume').value) / 100;
  }

  // --- Storage --------------------------------------------------------------------------

  // IndexedDB holds the drives as they were at the last sync (storedEntries: each path's
  // modification time then, in ms); a sync stores every entry changed since, whole, and the
  // browser takes it only if it fits in the room the origin has left. So the changes may
  // take no more than that room: a write or a new entry past it fails as on a full disk,
  // and the programs report it as they would there. While the browser keeps nothing (its
  // storage denied or failed), the drives live in memory for the visit, without a limit.
  const kEntryBytes = 256;      // an entry's key, record and index beside its contents (Chromium
                                // counts up to about 190 bytes for the drives' paths)
  const kNoSpaceErrno = 51;     // ENOSPC in the module's C library (its WASI error numbers)
  let storedEntries = null;     // Map path -> ms, or null while the browser keeps nothing
  let storageRoom = Infinity;   // bytes the origin may still store, as the browser says

  // Every file and folder of the drives: path -> the file system's node.
  function driveEntries() {
    const entries = new Map();
    const visit = (folder, path) => {
      for (const [name, node] of Object.entries(folder.contents)) {
        entries.set(path + '/' + name, node);
        if (module.FS.isDir(node.mode)) visit(node, path + '/' + name);
      }
    };
    visit(module.FS.lookupPath(kStorage).node, kStorage);
    return entries;
  }

  // What a sync would store now, in bytes, counting the nodes `touched` as changed.
  function changedBytes(touched) {
    let bytes = 0;
    for (const [path, node] of driveEntries()) {
      if (touched.includes(node) || storedEntries.get(path) !== node.timestamp) bytes += kEntryBytes + (node.usedBytes || 0);
    }
    return bytes;
  }

  function keptInRoom(node) {
    return storedEntries !== null && storageRoom !== Infinity && node.mount.mountpoint === kStorage;
  }

  // The drives' writes and new entries are held to the room: a write gets what fits, as on
  // a disk that fills up, and one that gets nothing fails.
  function limitDrivesToRoom() {
    const { FS, MEMFS } = module;
    const fileStream = MEMFS.ops_table.file.stream;
    const write = fileStream.write;
    fileStream.write = (stream, buffer, offset, length, position, canOwn) => {
      const node = stream.node;
      if (length > 0 && keptInRoom(node)) {
        const end = node.usedBytes + storageRoom - changedBytes([node]);
        if (position >= end) throw new FS.ErrnoError(kNoSpaceErrno);
        length = Math.min(length, end - position);
      }
      return write(stream, buffer, offset, length, position, canOwn);
    };
    const folderNode = MEMFS.ops_table.dir.node;
    const mknod = folderNode.mknod;
    folderNode.mknod = (parent, name, mode, dev) => {
      if (keptInRoom(parent) && changedBytes([parent]) + kEntryBytes > storageRoom) throw new FS.ErrnoError(kNoSpaceErrno);
      return mknod(parent, name, mode, dev);
    };
  }

  // The free space of the file system at the path, as DIR shows it: what the drives have
  // left; -1 where no limit is kept.
  function freeBytes(path) {
    let node;
    try {
      node = module.FS.lookupPath(path || '.').node;
    } catch (error) {
      return -1;
    }
    return keptInRoom(node) ? Math.max(0, storageRoom - changedBytes([])) : -1;
  }

  // The room the browser says the origin has left; no limit where it does not say.
  async function measureRoom() {
    try {
      const { quota, usage } = await navigator.storage.estimate();
      storageRoom = Number.isFinite(quota) && Number.isFinite(usage) ? Math.max(0, quota - usage) : Infinity;
    } catch (error) {
      storageRoom = Infinity;
    }
  }

  function rememberStored() {
    storedEntries = new Map();
    for (const [path, node] of driveEntries()) storedEntries.set(path, node.timestamp);
  }

  function syncStorage(load) {
    return new Promise((resolve) => {
      if (storageProblem || (!storedEntries && !load)) { resolve(); return; }
      module.FS.syncfs(load, (error) => {
        if (error) {
          storedEntries = null;
          showStorageProblem('the browser does not keep the files (' + error + ')');
        } else {
          rememberStored();
        }
        resolve();
      });
    });
  }

  // The page is going away: a full sync would not get past opening its cursor, so the
  // changes since the last sync (files and folders written, made, renamed or deleted) go
  // straight into the store of the database already open, committed at once.
  function storeChangesNow() {
    const IDBFS = module.IDBFS;
    const db = IDBFS.dbs && IDBFS.dbs[kStorage];
    if (!db || storageProblem || !storedEntries) return;
    const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    const entries = driveEntries();
    for (const [path, node] of entries) {
      if (storedEntries.get(path) === node.timestamp) continue;
      IDBFS.loadLocalEntry(path, (error, entry) => { if (!error) IDBFS.storeRemoteEntry(store, path, entry, () => {}); });
    }
    for (const path of storedEntries.keys()) if (!entries.has(path)) store.delete(path);
    if (transaction.commit) transaction.commit();
    rememberStored();
  }

  function showStorageProblem(text) {
    storageProblem = text;
    message(storageNote());
  }

  // What the page says while the browser keeps nothing of the drives.
  function storageNote() {
    return storageProblem ? 'Storage: ' + storageProblem + '.' : '';
  }

  async function openStorage() {
    const FS = module.FS;
    FS.mkdir(kStorage);
    FS.mkdir(kRunFolder);
    let mounted = false;
    try {
      if (window.indexedDB) {
        FS.mount(module.IDBFS, {}, kStorage);
        mounted = true;
      }
    } catch (error) { /* reported below */ }
    if (!mounted) showStorageProblem('the browser denies its storage to this page; files last until it is closed');
    await syncStorage(true);
    const missing = ['a', 'b', 'c'].map((drive) => kStorage + '/' + drive).filter((path) => !FS.analyzePath(path).exists);
    for (const path of missing) FS.mkdir(path);
    if (missing.length > 0) await syncStorage(false);
    limitDrivesToRoom();
    FS.chdir(kStorage + '/c');
  }

  function download(name, blob) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // Painter's pictures on drive C:, each downloadable as it is and as a PNG.
  function listPictures() {
    const list = $('pictures');
    list.textContent = '';
    const folder = kStorage + '/c';
    const names = module.FS.readdir(folder).filter((n) => /\.pcx$/i.test(n)).sort();
    $('files').hidden = names.length === 0;
    for (const name of names) {
      const item = document.createElement('li');
      item.textContent = name + ' ';
      const pcx = document.createElement('button');
      pcx.textContent = 'download';
      pcx.onclick = () => download(name, new Blob([module.FS.readFile(folder + '/' + name)]));
      const png = document.createElement('button');
      png.textContent = 'as PNG';
      png.onclick = () => downloadPicturePng(folder + '/' + name, name.replace(/\.pcx$/i, '.png'));
      item.append(pcx, ' ', png);
      list.appendChild(item);
    }
  }

  async function downloadPicturePng(path, name) {
    const out = kRunFolder + '/replay.png';
    errorLines = [];
    const status = await module.ccall('dosten_replay', 'number', ['string', 'string'], [path, out], { async: true });
    if (status !== 0) {
      message(errorLines.join(' ') || 'The picture cannot be drawn.');
      return;
    }
    download(name, new Blob([module.FS.readFile(out)], { type: 'image/png' }));
  }

  // --- The menu and a run ---------------------------------------------------------------

  function message(text) {
    const line = $('message');
    line.textContent = text;
    line.hidden = !text;
  }

  function programs() {
    return module.UTF8ToString(module._dosten_menu()).trim().split('\n').map((line) => {
      const [name, description, keys] = line.split('\t');
      return { name, description, keys: keys || '' };
    });
  }

  function showMenu() {
    $('player').hidden = true;
    $('menu').hidden = false;
    document.title = 'dosten';
    listPictures();
  }

  function buildMenu() {
    const list = $('programs');
    for (const program of programs()) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '?program=' + program.name;
      link.textContent = program.name;
      link.onclick = (event) => {
        event.preventDefault();
        history.pushState({ program: program.name }, '', link.href);
        pushedHistory = true;
        start(program.name, new URLSearchParams());
      };
      const description = document.createElement('span');
      description.className = 'description';
      description.textContent = program.description;
      item.append(link, ' ', description);
      if (program.keys) {
        const keys = document.createElement('div');
        keys.className = 'keys';
        keys.textContent = program.keys;
        item.appendChild(keys);
      }
      list.appendChild(item);
    }
  }

  // The settings lines for the run, or a message naming what the address got wrong.
  function runSettings(params) {
    const lines = ['DOSTEN_VIDEO=window'];
    for (const drive of ['A', 'B', 'C']) lines.push('DOSTEN_DRIVE_' + drive + '=' + kStorage + '/' + drive.toLowerCase());
    for (const [name, value] of params) {
      if (kAddressSettings[name]) {
        if (/[\r\n]/.test(value)) return { problem: name + ': one line only' };
        lines.push(kAddressSettings[name] + '=' + value);
      } else if (!kOtherParameters.includes(name)) {
        return { problem: 'unknown address parameter "' + name + '"' };
      }
    }
    if (params.has('script')) {
      module.FS.writeFile(kScriptFile, params.get('script'));
      lines.push('DOSTEN_SCRIPT=' + kScriptFile);
    }
    if (params.get('dump') === '1') {
      clearFolder(kDumpFolder);
      lines.push('DOSTEN_DUMP=' + kDumpFolder);
    }
    return { text: lines.join('\n') + '\n' };
  }

  function clearFolder(path) {
    const FS = module.FS;
    if (!FS.analyzePath(path).exists) { FS.mkdir(path); return; }
    for (const name of FS.readdir(path)) if (name !== '.' && name !== '..') FS.unlink(path + '/' + name);
  }

  // Setting names in a message as the address spells them.
  function addressNames(text) {
    for (const [name, setting] of Object.entries(kAddressSettings)) text = text.split(setting).join(name);
    return text.split(kScriptFile).join('script');
  }

  // The menu instead of the program, with the reason.
  function refuse(text, params) {
    message(text);
    showMenu();
    if (params.get('dump') === '1') document.title = 'dosten: done';
  }

  async function start(name, params) {
    const known = programs().some((p) => p.name === name);
    if (!known) {
      refuse('There is no program called "' + name + '"; choose one of these.', params);
      return;
    }
    const settings = runSettings(params);
    if (settings.problem) {
      refuse('The address: ' + settings.problem + '.', params);
      return;
    }
    message(storageNote());
    $('menu').hidden = true;
    $('player').hidden = false;
    $('program-name').textContent = name;
    $('line-output').hidden = true;
    document.title = 'dosten: ' + name;
    running = name;
    input.length = 0;
    errorLines = [];
    outputLines = [];
    fitCanvas();
    canvas.focus();
    showAudioHint();
    shownFrame = false;
    audioAheadMost = 0;
    await measureRoom();
    performance.mark('dosten-run-start');
    const status = await module.ccall('dosten_run', 'number', ['string', 'string'], [name, settings.text], { async: true });
    // For the benchmarks: how long the run took and how far its sound was ahead of the
    // speaker at most (the latency from a queued note to the ear, with the output's own).
    performance.mark('dosten-run-end', { detail: {
      audioAheadMostMs: audioAheadMost * 1000,
      outputLatencyMs: audio ? (audio.outputLatency || audio.baseLatency || 0) * 1000 : 0,
    } });
    running = null;
    showAudioHint();
    await syncStorage(false);
    finish(name, status, params.get('dump') === '1');
  }

  function finish(name, status, dumped) {
    if (outputLines.length > 0) {
      $('line-output').hidden = false;
      $('line-output').textContent = outputLines.join('\n');
    }
    if (errorLines.length > 0) message(addressNames(errorLines.join('\n')));
    if (dumped) writeDump();
    if (pushedHistory) {
      pushedHistory = false;
      history.back();
    } else if (!dumped) {
      history.replaceState(null, '', location.pathname);
    }
    showMenu();
    if (outputLines.length > 0) {
      $('menu-output').hidden = false;
      $('menu-output').textContent = name + ': ' + outputLines.join('\n');
    }
    if (dumped) document.title = 'dosten: done';
  }

  function readText(path) {
    return module.FS.analyzePath(path).exists ? module.FS.readFile(path, { encoding: 'utf8' }) : '';
  }

  function writeDump() {
    $('final-text').textContent = readText(kDumpFolder + '/final.txt');
    $('sound-log').textContent = readText(kDumpFolder + '/sound.log');
    const png = kDumpFolder + '/final.png';
    if (module.FS.analyzePath(png).exists) {
      const bytes = module.FS.readFile(png);
      let binary = '';
      for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      $('final-png').src = 'data:image/png;base64,' + btoa(binary);
    }
  }

  // --- Page controls --------------------------------------------------------------------

  // The picture as shown, without the canvas's bars around its frame.
  function screenshot() {
    if (!shownFrameRect) return;
    const [x, y, width, height] = shownFrameRect;
    const shot = document.createElement('canvas');
    shot.width = width;
    shot.height = height;
    shot.getContext('2d').drawImage(canvas, x, y, width, height, 0, 0, width, height);
    shot.toBlob((blob) => { if (blob) download((running || 'dosten') + '.png', blob); }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      $('player').requestFullscreen().catch(() => {});
    }
    canvas.focus();
  }

  function note(text, passing) {
    const line = $('note');
    line.textContent = text;
    clearTimeout(note.timer);
    if (passing) note.timer = setTimeout(() => { line.textContent = ''; }, 3000);
  }

  $('break').onclick = () => { pushInput({ kind: Input.breakButton }); canvas.focus(); };
  $('pause').onclick = () => { pushInput({ kind: Input.pauseButton }); canvas.focus(); };
  $('fullscreen').onclick = toggleFullscreen;
  $('shot').onclick = () => { screenshot(); canvas.focus(); };
  $('mute').onchange = () => { applyVolume(); startAudio(); canvas.focus(); };
  $('volume').oninput = () => { applyVolume(); startAudio(); };
  $('back').onclick = () => { if (pushedHistory) history.back(); else pushInput({ kind: Input.close }); };
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  // Back from a program: it ends as when its window is closed.
  window.addEventListener('popstate', () => { if (running) { pushedHistory = false; pushInput({ kind: Input.close }); } });
  // Closing or reloading the tab: the program's end handlers still run (painter writes
  // what it has not written yet), and the files go to storage.
  window.addEventListener('pagehide', () => {
    if (running) pushInput({ kind: Input.close });
    if (module) storeChangesNow();
  });

  // --- Start ----------------------------------------------------------------------------

  const moduleHooks = {
    print: (line) => { outputLines.push(line); },
    printErr: (line) => { errorLines.push(line); },
    dostenWait: wait,
    dostenInputWaiting: () => (input.length > 0 ? 1 : 0),
    dostenNextInput: nextInput,
    dostenOutputSize: () => [canvas.width, canvas.height],
    dostenPresent: present,
    dostenEncodePng: encodePng,
    dostenAudioOpen: openAudio,
    dostenAudioWanted: samplesWanted,
    dostenAudioPlay: playSamples,
    dostenAudioClose: () => { audioNext = 0; },
    dostenNote: note,
    dostenToggleFullscreen: toggleFullscreen,
    dostenFreeBytes: freeBytes,
  };

  createDostenModule(moduleHooks).then(async (instance) => {
    module = instance;
    await openStorage();
    buildMenu();
    const params = new URLSearchParams(location.search);
    if (params.has('program')) {
      start(params.get('program'), params);
    } else {
      showMenu();
    }
  });
})();
