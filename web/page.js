// The page around the game: the loading screen, errors for the player, the
// program's console output, and a read-only look at the game for scripts:
//
//   crushStatus()          {state, sitting, progress, lives, level, underHips,
//                           frames, firstFrameMs, ...} or null while loading
//   crushButtonRect(name)  the active button of that name in page pixels
//                          {x, y, width, height} (origin top left, the units
//                          of touch and mouse events), or null
//   crushAudioState()      "suspended", "running" or "closed": the game's
//                          sound; null before the program has made it
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const overlay = document.getElementById("overlay");
  const message = document.getElementById("message");
  const fill = document.getElementById("fill");
  let ready = false;
  let failed = false;

  function showError(text) {
    failed = true;
    overlay.classList.add("error");
    overlay.classList.remove("hidden");
    message.textContent = text;
  }
  window.crushShowError = showError;

  // Hides the loading screen once the first frame is on the canvas.
  function waitForFirstFrame() {
    const s = window.crushStatus();
    if (failed) return;
    if (s && s.firstFrameMs !== null) overlay.classList.add("hidden");
    else requestAnimationFrame(waitForFirstFrame);
  }

  // The program writes "[level] text" lines to standard error.
  function printErr(text) {
    if (text.startsWith("[error]")) console.error(text);
    else if (text.startsWith("[warning]")) console.warn(text);
    else console.log(text);
  }

  // Browsers let a page make sound only after a user gesture. The program's
  // audio contexts are kept as it makes them and resumed on the first touch,
  // click or key; until then the game plays on in silence, and the music
  // starts from its beginning when the sound does.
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
  const gestures = ["pointerdown", "touchstart", "touchend", "mousedown", "keydown"];
  function unlockAudio() {
    const waiting = audioContexts.filter((c) => c.state === "suspended");
    for (const c of waiting) c.resume().catch(() => {});
    if (audioContexts.length && !waiting.length)
      for (const type of gestures) window.removeEventListener(type, unlockAudio, true);
  }
  for (const type of gestures) window.addEventListener(type, unlockAudio, { capture: true, passive: true });
  window.crushAudioState = () => (audioContexts.length ? audioContexts[0].state : null);

  window.Module = {
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: printErr,
    // "Downloading data... (done/total)" while the packed files arrive.
    setStatus: (text) => {
      if (failed || !text) return;
      const m = text.match(/\((\d+(?:\.\d+)?)\/(\d+)\)/);
      if (m) fill.style.width = (100 * Number(m[1]) / Number(m[2])).toFixed(1) + "%";
      message.textContent = text.startsWith("Downloading") ? "Loading…" : text;
    },
    onRuntimeInitialized: () => {
      ready = true;
      fill.style.width = "100%";
      requestAnimationFrame(waitForFirstFrame);
    },
    onAbort: (what) => showError("The game stopped: " + what),
  };

  window.addEventListener("error", (e) => {
    if (!ready) showError("The game could not start: " + (e.message || e));
  });

  window.crushStatus = function () {
    if (!ready) return null;
    return JSON.parse(Module.UTF8ToString(Module._crush_status()));
  };

  window.crushButtonRect = function (name) {
    if (!ready) return null;
    const b = JSON.parse(Module.UTF8ToString(Module.ccall("crush_button_rect", "number", ["string"], [name])));
    if (!b) return null;
    // Drawing-buffer pixels with y up, to page pixels with y down.
    const r = canvas.getBoundingClientRect();
    const sx = r.width / canvas.width;
    const sy = r.height / canvas.height;
    return {
      x: r.left + b.x * sx,
      y: r.top + (canvas.height - b.y - b.height) * sy,
      width: b.width * sx,
      height: b.height * sy,
    };
  };
})();
