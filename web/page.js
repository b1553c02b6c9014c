// The page around the game: the loading screen, errors for the player, the
// program's console output, and a read-only look at the game for scripts:
//
//   crushStatus()          {state, sitting, progress, lives, level, underHips,
//                           frames, firstFrameMs, ...} or null while loading
//   crushButtonRect(name)  the active button of that name in page pixels
//                          {x, y, width, height} (origin top left, the units
//                          of touch and mouse events), or null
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
