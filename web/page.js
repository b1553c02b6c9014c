// The page around the game: the download with its loading bar, errors for
// the player, the program's console output, the service worker that keeps the
// game for offline play, and a look at the game for scripts and hosts, all
// under the page's one global name, crush:
//
//   crush.status()         {state, sitting, progress, lives, level, nearHips,
//                          frames, firstFrameMs, held, ...} or null while
//                          loading; held: paused until a tap, after the page
//                          was hidden or its WebGL context lost, or by pause()
//   crush.buttonRect(name) where the active button of that name takes
//                          touches (44 x 44 at least), in page pixels
//                          {x, y, width, height} (origin top left, the units
//                          of touch and mouse events), or null
//   crush.labelRect()      the level label in page pixels, or null
//   crush.audioState()     "suspended", "running" or "closed": the game's
//                          sound; null before the program has made it (at
//                          the frame after the player's first activation)
//   crush.load             {bytes, total, doneMs, contextAtMs, contextMs,
//                          piecesDone, pieces}: the download, the WebGL
//                          context's making and the program's start so far
//   crush.replayText()     this session's replay: its last ten minutes or so,
//                          from the start of a level (every session is
//                          recorded; the desktop build plays it with --replay)
//   crush.saveReplay()     saves it as a file; a long press on the level
//                          label opens a small menu that does the same,
//                          and the next two
//   crush.toggleFigures()  shows or hides the figures overlay (F3): frames
//                          per second, frame times, draw and GL calls, live
//                          objects, bodies, allocations; true when shown
//   crush.saveScreenshot() downloads a PNG of the next frame (F12)
//   crush.pause(), crush.resume()
//                          for a host: the game holds still (and shows
//                          PAUSED) until resume() or a tap
//   crush.setMuted(bool)   for a host: silences the game, or lets the
//                          player's own sound switch decide again
//
// The page downloads the program (crush.js, crush.wasm) and its packed files
// (crush.data) itself, so the bar counts the bytes of all three as they
// arrive, and hands them to the program. A one-file build (web/assemble.py
// --single-file) carries them inside the page instead, gzip-compressed
// (crush.inline), and is a playable ad: see ad.js.
//
// The console stays quiet in play: the program's info lines and analytics
// events are printed only with ?debug in the address.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const overlay = document.getElementById("overlay");
  const message = document.getElementById("message");
  const fill = document.getElementById("fill");
  // Each download's size in bytes as the browser hands them over (after any
  // Content-Encoding), written in by web/assemble.py; null when the page was
  // not assembled, and the bar then goes by Content-Length.
  const SIZES = /*@DOWNLOAD_SIZES@*/null;
  const debug = new URLSearchParams(location.search).has("debug");
  const crush = (window.crush = window.crush || {});
  let ready = false;
  let failed = false;

  // The error screen; its button loads the page again.
  function showError(text) {
    failed = true;
    overlay.classList.add("error");
    overlay.classList.remove("hidden");
    message.textContent = text;
  }
  crush.showError = showError;
  document.getElementById("reload").addEventListener("click", () => location.reload());
  crush.debugLine = debug ? (line) => console.log(line) : null;

  // Hides the loading screen once the first frame is on the canvas.
  function waitForFirstFrame() {
    const s = crush.status();
    if (failed) return;
    if (s && s.firstFrameMs !== null) {
      overlay.classList.add("hidden");
      keepOffline();
    } else {
      requestAnimationFrame(waitForFirstFrame);
    }
  }

  // A second visit starts from the worker's cache, with or without a network.
  // The worker comes only after the first frame, when every file is in the
  // browser's HTTP cache: it fills its own cache from there (sw.js), so a
  // first visit downloads each file once.
  function keepOffline() {
    if (!("serviceWorker" in navigator) || crush.inline || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("no offline copy: " + e));
  }

  // The program writes "[level] text" lines to standard error.
  function printErr(text) {
    if (text.startsWith("[error]")) console.error(text);
    else if (text.startsWith("[warning]")) console.warn(text);
    else if (debug) console.log(text);
  }

  // Browsers let a page make sound only after the player's first activation
  // (a lifted finger, a click, a key: not a finger still held down), and
  // complain of every try before it. The program makes its audio context at
  // the frame after that activation; until then the game plays on in
  // silence, and the music starts from its beginning when the sound does.
  // The contexts are kept as it makes them: a context the browser still
  // holds back is resumed at the next activation, and so is one suspended
  // while the page was hidden.
  const audioContexts = [];
  const wrapped = new Set();
  for (const name of ["AudioContext", "webkitAudioContext"]) {
    const Base = window[name];
    if (typeof Base !== "function" || wrapped.has(Base)) continue;
    wrapped.add(Base);
    window[name] = class extends Base {
      constructor(...args) {
        super(...args);
        audioContexts.push(this);
      }
    };
  }
  const activations = ["pointerdown", "pointerup", "touchend", "mousedown", "keydown"];
  let hiddenAway = false;
  function resumeAudio() {
    if (hiddenAway || (navigator.userActivation && !navigator.userActivation.isActive)) return;
    for (const c of audioContexts) if (c.state === "suspended") c.resume().catch(() => {});
  }
  for (const type of activations) window.addEventListener(type, resumeAudio, { capture: true, passive: true });

  // On a phone the first lifted finger asks for the whole screen, held
  // upright, where the browser allows it (an installed page is already so,
  // and a page inside another's frame, an ad's, keeps the size it is given).
  function fillScreen(e) {
    if (e.pointerType !== "touch") return;
    window.removeEventListener("pointerup", fillScreen, true);
    const root = document.documentElement;
    if (!document.fullscreenEnabled || document.fullscreenElement || window.self !== window.top ||
        !matchMedia("(display-mode: browser)").matches || typeof root.requestFullscreen !== "function") return;
    root.requestFullscreen({ navigationUI: "hide" })
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock("portrait"))
      .catch(() => {});
  }
  window.addEventListener("pointerup", fillScreen, { capture: true, passive: true });
  // Hidden, the game stands still (the program runs no frames) and is silent.
  document.addEventListener("visibilitychange", () => {
    hiddenAway = document.hidden;
    if (hiddenAway) for (const c of audioContexts) if (c.state === "running") c.suspend().catch(() => {});
  });
  crush.audioState = () => (audioContexts.length ? audioContexts[0].state : null);

  const load = { bytes: 0, total: 0, doneMs: null, contextAtMs: null, contextMs: null, piecesDone: 0, pieces: 0 };
  crush.load = load;

  // The download fills the bar to DOWNLOAD_SHARE, the program's start the rest.
  const DOWNLOAD_SHARE = 0.8;
  let shown = 0;
  function showProgress() {
    let share = load.total > 0 ? DOWNLOAD_SHARE * Math.min(1, load.bytes / load.total) : 0;
    if (load.pieces > 0) share = DOWNLOAD_SHARE + (1 - DOWNLOAD_SHARE) * (load.piecesDone / load.pieces);
    if (share <= shown) return;
    shown = share;
    fill.style.width = (100 * share).toFixed(1) + "%";
  }
  crush.startProgress = (done, total) => {
    load.piecesDone = done;
    load.pieces = total;
    showProgress();
  };

  async function request(name) {
    const response = await fetch(name, { credentials: "same-origin" });
    if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
    if (!SIZES && !response.headers.get("Content-Encoding")) {
      load.total += Number(response.headers.get("Content-Length")) || 0;
    }
    return response;
  }

  // The response's body again, adding its bytes to the bar as they arrive.
  function counted(response) {
    const reader = response.body.getReader();
    return new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        load.bytes += value.byteLength;
        showProgress();
        controller.enqueue(value);
      },
      cancel: (why) => reader.cancel(why),
    });
  }

  // One file as an ArrayBuffer.
  async function download(name) {
    const response = await request(name);
    if (!response.body) {
      const whole = await response.arrayBuffer();
      load.bytes += whole.byteLength;
      showProgress();
      return whole;
    }
    return new Response(counted(response)).arrayBuffer();
  }

  // The program, compiled while it downloads where the browser can.
  async function downloadProgram(name) {
    const response = await request(name);
    if (response.body && typeof WebAssembly.compileStreaming === "function") {
      const stream = new Response(counted(response), { headers: { "Content-Type": "application/wasm" } });
      return WebAssembly.compileStreaming(stream);
    }
    return WebAssembly.compile(await download(name));
  }

  // A file carried in the page: base64 of its gzip.
  function unpack(text) {
    const bin = atob(text);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    return new Response(stream).arrayBuffer();
  }

  // The program's text, its compiled WebAssembly module and the packed files.
  async function fetchAll() {
    const inline = crush.inline;
    if (inline) {
      delete crush.inline;
      const [js, wasm, data] = await Promise.all(["crush.js", "crush.wasm", "crush.data"].map((n) => unpack(inline[n])));
      return [new TextDecoder().decode(js), await WebAssembly.compile(wasm), data];
    }
    if (SIZES) load.total = SIZES["crush.js"] + SIZES["crush.wasm"] + SIZES["crush.data"];
    const [js, wasm, data] = await Promise.all([download("crush.js"), downloadProgram("crush.wasm"),
                                                download("crush.data")]);
    return [new TextDecoder().decode(js), wasm, data];
  }

  // The WebGL context, made in a task of its own (a browser may take 100s of
  // ms) for the program to take over; no multisampling: phone pixels are small.
  let context = null;
  function makeContext() {
    const began = performance.now();
    // At the size the program gives it: the buffer is not made twice.
    const r = canvas.getBoundingClientRect();
    canvas.width = Math.max(1, Math.round(r.width * devicePixelRatio));
    canvas.height = Math.max(1, Math.round(r.height * devicePixelRatio));
    context = canvas.getContext("webgl2", {
      alpha: false, depth: true, stencil: false, antialias: false,
      preserveDrawingBuffer: false, powerPreference: "high-performance",
    });
    load.contextAtMs = began;
    load.contextMs = performance.now() - began;
  }

  // The program's settings, and once it runs, the program itself.
  const Module = {
    canvas: canvas,
    print: (text) => {
      if (debug) console.log(text);
    },
    printErr: printErr,
    setStatus: (text) => {
      if (failed || !text) return;
      if (!text.startsWith("Downloading")) message.textContent = text;
    },
    onRuntimeInitialized: () => {
      ready = true;
      requestAnimationFrame(waitForFirstFrame);
    },
    onAbort: (what) => showError("The game stopped: " + what),
  };

  window.addEventListener("error", (e) => {
    if (!ready) showError("The game could not start: " + (e.message || e));
  });

  // The context, the program's text, then its main: a task each.
  const nextTask = (value) => new Promise((resolve) => setTimeout(() => resolve(value), 0));
  fetchAll().then((files) => {
    load.doneMs = performance.now();
    return nextTask(files);
  }).then((files) => {
    if (!failed) makeContext();
    return nextTask(files);
  }).then(([program, wasm, data]) => {
    if (failed) return;
    Module.preinitializedWebGLContext = context;
    Module.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm),
                                                  (e) => showError("The game could not start: " + e));
      return {};
    };
    Module.getPreloadedPackage = () => data;
    // The program's names stay inside a function: it gives back its factory.
    const script = document.createElement("script");
    script.textContent = "window.crush.factory = (function () {\n" + program + "\nreturn createCrush;\n})();";
    document.body.appendChild(script);
    const factory = crush.factory;
    delete crush.factory;
    factory(Module);
  }, (e) => showError("The game could not be downloaded: " + (e.message || e) + ". Check the connection and reload."));

  crush.status = function () {
    if (!ready) return null;
    return JSON.parse(Module.UTF8ToString(Module._crush_status()));
  };

  // Drawing-buffer pixels with y up, to page pixels with y down.
  function pageRect(b) {
    if (!b) return null;
    const r = canvas.getBoundingClientRect();
    const sx = r.width / canvas.width;
    const sy = r.height / canvas.height;
    return {
      x: r.left + b.x * sx,
      y: r.top + (canvas.height - b.y - b.height) * sy,
      width: b.width * sx,
      height: b.height * sy,
    };
  }

  crush.buttonRect = function (name) {
    if (!ready) return null;
    return pageRect(JSON.parse(Module.UTF8ToString(Module.ccall("crush_button_rect", "number", ["string"], [name]))));
  };

  crush.labelRect = function () {
    return ready ? pageRect(JSON.parse(Module.UTF8ToString(Module._crush_label_rect()))) : null;
  };

  // The page keeps the session's last ten minutes or so, from the start of
  // a level; read in place, then ended where the game is now.
  crush.replayText = function () {
    if (!ready) return "";
    const text = Module._crush_replay();
    return Module.UTF8ToString(text, Module._crush_replay_size()) + Module.UTF8ToString(Module._crush_replay_closing());
  };
  // Returns the file's name.
  crush.saveReplay = function () {
    const text = crush.replayText();
    if (!text) return null;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([text], { type: "application/x-ndjson" }));
    link.download = "crush-" + new Date().toISOString().replace(/[:.]/g, "-") + ".replay";
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    return link.download;
  };

  // A long press on the level label opens the replay menu.
  const menu = document.getElementById("replay-menu");
  const LONG_PRESS_MS = 600;
  const SLOP_PX = 12;
  let press = null;
  function closeMenu() {
    menu.classList.add("hidden");
  }
  function onLabel(x, y) {
    const r = crush.labelRect();
    return r !== null && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
  }
  // A press that starts on the level label is the menu's, not the game's:
  // the program never sees it, so she does not sit while it waits.
  let menuTouch = null;  // the identifier of that touch
  window.addEventListener("touchstart", (e) => {
    for (const t of e.changedTouches)
      if (menuTouch === null && e.target === canvas && onLabel(t.clientX, t.clientY)) menuTouch = t.identifier;
    if ([...e.changedTouches].some((t) => t.identifier === menuTouch)) {
      e.stopPropagation();
      e.preventDefault();  // and no mouse events made up from it
    }
  }, { capture: true, passive: false });
  for (const type of ["touchmove", "touchend", "touchcancel"]) {
    window.addEventListener(type, (e) => {
      if (![...e.changedTouches].some((t) => t.identifier === menuTouch)) return;
      e.stopPropagation();
      if (type !== "touchmove") menuTouch = null;
    }, { capture: true });
  }
  window.addEventListener("mousedown", (e) => {
    if (e.target === canvas && onLabel(e.clientX, e.clientY)) e.stopPropagation();
  }, { capture: true });
  canvas.addEventListener("pointerdown", (e) => {
    closeMenu();
    const r = crush.labelRect();
    if (!r || e.clientX < r.x || e.clientX > r.x + r.width || e.clientY < r.y || e.clientY > r.y + r.height) return;
    const at = { x: e.clientX, y: e.clientY, id: e.pointerId };
    at.timer = setTimeout(() => {
      press = null;
      menu.style.left = Math.min(at.x, window.innerWidth - 180) + "px";
      menu.style.top = Math.max(at.y - 60, 8) + "px";
      menu.classList.remove("hidden");
    }, LONG_PRESS_MS);
    press = at;
  });
  function endPress(e) {
    if (!press || e.pointerId !== press.id) return;
    if (e.type === "pointermove" && Math.hypot(e.clientX - press.x, e.clientY - press.y) <= SLOP_PX) return;
    clearTimeout(press.timer);
    press = null;
  }
  for (const type of ["pointermove", "pointerup", "pointercancel"]) canvas.addEventListener(type, endPress);
  document.getElementById("save-replay").addEventListener("click", () => {
    crush.saveReplay();
    closeMenu();
  });

  crush.toggleFigures = function () {
    if (!ready) return false;
    return Module._crush_toggle_overlay() === 1;
  };
  document.getElementById("toggle-figures").addEventListener("click", () => {
    crush.toggleFigures();
    closeMenu();
  });
  crush.saveScreenshot = function () {
    if (ready) Module._crush_screenshot();
  };
  document.getElementById("save-screenshot").addEventListener("click", () => {
    crush.saveScreenshot();
    closeMenu();
  });

  crush.pause = () => {
    if (ready) Module._crush_hold(1);
  };
  crush.resume = () => {
    if (ready) Module._crush_hold(0);
  };
  crush.setMuted = (muted) => {
    if (ready) Module._crush_set_volume(muted ? 0 : 1);
  };
})();
