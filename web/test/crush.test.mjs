// The web build in headless Chromium at a phone's size, played by touch:
// the page starts and draws, served compressed; touch drives the character;
// a lost WebGL context and a hidden page pause the game, which goes on where
// it was; a second visit plays offline; the one-file build plays opened from
// disk. No case passes with a console warning or error it did not expect.
// (level.test.mjs plays a level to a win, at the same time as these.)
// Needs dist/web and dist/crush.html (scripts/build_web.sh --single-file) and Chromium.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { launchBrowser, Phone, PHONE } from "./phone.mjs";
import { countingProxy } from "./proxy.mjs";
import { scratchDir } from "./scratch.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const singleFile = process.env.CRUSH_WEB_SINGLE || path.resolve(here, "../../dist/crush.html");
// The page's address after the folder, e.g. "?scene=scenes/game.json"; the built-in scenes by default.
const query = process.env.CRUSH_WEBTEST_QUERY || "";

let server;
let browser;

before(async () => {
  server = await serve(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh phone (empty localStorage) for each case, closed afterwards; the
// case fails on any console warning or error it did not expect.
async function withPhone(options, body) {
  const phone = await Phone.open(browser, server.url, options);
  try {
    const result = await body(phone);
    assert.deepEqual(phone.errors, [], "unexpected console warnings or errors");
    return result;
  } finally {
    await phone.close();
  }
}

describe("the page", () => {
  test("starts, gets WebGL 2 and draws its first frame at the phone's pixel size", () =>
    withPhone({ dpr: 3 }, async (phone) => {
      const s = await phone.load(query);
      assert.equal(s.graphics, "webgl2", s.graphicsError);
      assert.ok(s.drawCalls > 0, "the first frame drew nothing");
      // The 3D scene starts at the full size; the HUD always draws at it.
      assert.deepEqual(s.screen, { width: PHONE.width * 3, height: PHONE.height * 3, dpr: 3, sceneScale: 1 });
      const later = await phone.waitFor((t) => t.frames >= s.frames + 5, "five more frames");
      assert.ok(later.frames > s.frames);
      // A player's console stays empty; ?debug (below) prints the info lines.
      assert.deepEqual(phone.console, []);
    }));

  // Every main-thread task from navigation to the first frame of play, as
  // the browser's long-task observer reports those over 50 ms, stays within
  // 200 ms: the program starts in pieces (the render device, one data file
  // after another, the scene's build) between animation frames, and the
  // loading bar moves through them. The pieces take up to about 70 ms on the
  // development machine, so two slow cores (CI) have room to spare; no CPU
  // throttling, which would only scale the same pieces. One task is the
  // browser's own: making the WebGL context, a single call that takes the
  // software renderer here 80-600 ms (a phone's GPU driver a few); it must
  // hold nothing but that call.
  // A shared machine can stretch one task of a load past the budget, so a
  // load over it is tried once more in a fresh phone: a piece that is really
  // too long fails both.
  test("loads without a main-thread task over 200 ms before the first frame, the bar moving", async () => {
    const loads = [];
    for (let attempt = 0; attempt < 2; ++attempt) {
      const seen = await withPhone({ dpr: 3 }, async (phone) => {
        await phone.watchStart();
        const s = await phone.load(query);
        const { tasks, bar, load, context, longest } = await phone.startSeen(s);
        const shown = JSON.stringify(tasks.map((t) => [Math.round(t.at), Math.round(t.ms)]));
        if (context) assert.ok(context.ms - load.contextMs < 30, `the WebGL context's task holds more: ${shown}`);
        // The program's share of the bar (past the download's 80 %) moved in steps.
        const starting = new Set(bar.filter((w) => parseFloat(w) > 80 && parseFloat(w) < 100));
        assert.ok(starting.size >= 2, `the bar during the start: ${JSON.stringify([...new Set(bar)])}`);
        assert.equal(load.piecesDone, load.pieces);
        return { longest, shown };
      });
      loads.push(seen);
      if (seen.longest <= 200) break;
    }
    assert.ok(loads.some((l) => l.longest <= 200),
      loads.map((l) => `a task of ${Math.round(l.longest)} ms before the first frame: [start, ms] ${l.shown}`).join("\n"));
  });

  test("prints its info lines and analytics events with ?debug only", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await phone.load(query + (query ? "&" : "?") + "debug");
      await phone.sitsWhenHeld();
      assert.ok(phone.console.some((l) => l.startsWith("log: analytics ")), phone.console.join("\n"));
    }));

  test("follows a rotation to landscape and back, fitting the camera each time", () =>
    withPhone({ dpr: 2 }, async (phone) => {
      await phone.load(query);
      // The scene's camera: 60 degrees laid out for 1080x1920; a screen
      // wider than 3:4 is fitted as 3:4.
      const fitted = (w, h) => {
        const half = Math.tan((60 * Math.PI) / 360) * (1080 / 1920) / Math.min(w / h, 3 / 4);
        return (2 * Math.atan(half) * 180) / Math.PI;
      };
      for (const [w, h] of [[PHONE.height, PHONE.width], [PHONE.width, PHONE.height]]) {
        await phone.page.setViewportSize({ width: w, height: h });
        const s = await phone.waitFor((t) => t.screen.width === w * 2 && t.screen.height === h * 2 &&
          Math.abs(t.fieldOfView - fitted(w, h)) < 0.01, `a ${w}x${h} drawing buffer and its camera`);
        assert.ok(Math.abs(s.fieldOfView - fitted(w, h)) < 0.01, `field of view ${s.fieldOfView} at ${w}x${h}`);
      }
      assert.deepEqual(phone.errors, []);
    }));

  test("keeps the HUD inside the screen's safe area and its touch targets finger-sized, in portrait and in landscape", () =>
    withPhone({ dpr: 3 }, async (phone) => {
      await phone.load(query);
      // A notch and a home indicator, then the same phone turned on its side.
      for (const { viewport, insets } of [
        { viewport: PHONE, insets: { top: 47, bottom: 34, left: 0, right: 0 } },
        { viewport: { width: PHONE.height, height: PHONE.width }, insets: { top: 0, bottom: 21, left: 47, right: 47 } },
      ]) {
        await phone.page.setViewportSize(viewport);
        await phone.cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
        const inside = (r) => r && r.x >= insets.left - 0.5 && r.y >= insets.top - 0.5 &&
          r.x + r.width <= viewport.width - insets.right + 0.5 && r.y + r.height <= viewport.height - insets.bottom + 0.5;
        const [label, sound] = await phone.lookUntil(() => {
          const rects = [window.crush.labelRect(), window.crush.buttonRect("SoundButton")];
          return rects.every((r) => r) ? rects : null;
        }, "the HUD", { timeoutMs: 20000 });
        const shown = await phone.lookUntil((safe) => {
          const rects = [window.crush.labelRect(), window.crush.buttonRect("SoundButton")];
          const within = (r) => r.x >= safe.left - 0.5 && r.y >= safe.top - 0.5 &&
            r.x + r.width <= innerWidth - safe.right + 0.5 && r.y + r.height <= innerHeight - safe.bottom + 0.5;
          return rects.every(within) ? rects : null;
        }, `the HUD inside ${JSON.stringify(insets)} (was ${JSON.stringify([label, sound])})`, { arg: insets, timeoutMs: 20000 });
        assert.ok(shown.every(inside));
        // Every touch target at least 44 x 44 CSS pixels, however small the HUD is drawn.
        const target = shown[1];
        assert.ok(target.width >= 44 - 0.01 && target.height >= 44 - 0.01,
                  `the sound button takes touches over ${target.width} x ${target.height} at ${viewport.width} x ${viewport.height}`);
      }
    }));

  test("names the scene file it cannot load, for the player to see", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      phone.expectConsole(/no_such_scene\.json/);
      await phone.page.goto(phone.baseUrl + "?scene=scenes/no_such_scene.json");
      const overlay = phone.page.locator("#overlay.error #message");
      await overlay.waitFor({ timeout: 30000 });
      assert.match(await overlay.textContent(), /scenes\/no_such_scene\.json/);
      assert.ok(await phone.page.locator("#overlay.error #reload").isVisible(), "no reload button");
    }));

  test("a download that fails offers a retry, which starts the game", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      phone.expectConsole(/Failed to load resource: the server responded with a status of 503/);
      let refused = 0;
      await phone.page.route(/crush\.data$/, (route) => (refused++ ? route.continue() : route.fulfill({ status: 503 })));
      await phone.page.goto(phone.baseUrl + query);
      await phone.page.locator("#overlay.error #reload").waitFor({ timeout: 30000 });
      assert.match(await phone.page.locator("#message").textContent(), /could not be downloaded.*crush\.data.*503/);
      await phone.page.click("#reload");
      await phone.waitForFirstFrame();
      assert.equal(refused, 2);
    }));

  test("sets unreadable saved preferences aside and starts afresh", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await phone.page.addInitScript(() => {
        if (!sessionStorage.getItem("seeded")) {
          sessionStorage.setItem("seeded", "1");
          localStorage.setItem("crush.prefs", "{not json");
        }
      });
      phone.expectConsole(/localStorage\["crush\.prefs"\] is unreadable/);
      const s = await phone.load(query);
      assert.ok(s.level === null || s.level === 0, `level ${s.level} from unreadable preferences`);
      const kept = await phone.page.evaluate(() => localStorage.getItem("crush.prefs.bad"));
      assert.equal(kept, "{not json");
      assert.ok(phone.console.some((l) => l.startsWith("warning:") && l.includes('localStorage["crush.prefs"] is unreadable')),
                "no warning about the unreadable store");
    }));
});

describe("replays", () => {
  test("a long press on the level label opens a menu whose \"save replay\" saves the session", () =>
    withPhone({ dpr: 2 }, async (phone) => {
      await phone.load(query);
      const label = await phone.lookUntil(() => window.crush.labelRect(), "the level label");
      const menu = phone.page.locator("#replay-menu");
      await phone.press({ x: label.x + label.width / 2, y: label.y + label.height / 2 });
      await phone.page.waitForTimeout(900);
      const pressing = await phone.status();
      assert.equal(pressing.pointer.down, false, "the press for the menu reached the game");
      assert.equal(pressing.sitting, false, "the press for the menu made her sit");
      await phone.release();
      assert.ok(await menu.isVisible(), "the menu after a long press");
      assert.match(await phone.page.textContent("#save-replay"), /last 10 minutes/);
      const [download] = await Promise.all([phone.page.waitForEvent("download"), phone.page.click("#save-replay")]);
      assert.match(download.suggestedFilename(), /^crush-.*\.replay$/);
      const lines = fs.readFileSync(await download.path(), "utf8").trim().split("\n");
      const header = JSON.parse(lines[0]);
      assert.equal(header.replay, 2);
      assert.equal(header.platform, "web");
      assert.ok("end" in JSON.parse(lines[lines.length - 1]), lines[lines.length - 1]);
      assert.ok(!(await menu.isVisible()), "the menu closes once used");
      // A short press does not open it.
      await phone.tap({ x: label.x + label.width / 2, y: label.y + label.height / 2 });
      await phone.page.waitForTimeout(900);
      assert.ok(!(await menu.isVisible()), "the menu after a tap");
      assert.deepEqual(phone.errors, []);
    }));
});

describe("bug reports", () => {
  test("the long-press menu shows the figures overlay and downloads a screenshot", () =>
    withPhone({ dpr: 2 }, async (phone) => {
      await phone.load(query);
      const label = await phone.lookUntil(() => window.crush.labelRect(), "the level label");
      const at = { x: label.x + label.width / 2, y: label.y + label.height / 2 };
      const menu = phone.page.locator("#replay-menu");
      const openMenu = async () => {
        await phone.press(at);
        await phone.page.waitForTimeout(900);
        await phone.release();
        assert.ok(await menu.isVisible(), "the menu after a long press");
      };
      await openMenu();
      await phone.page.click("#toggle-figures");
      assert.ok(!(await menu.isVisible()), "the menu closes once used");
      // Shown by the menu: toggling again hides it.
      assert.equal(await phone.page.evaluate(() => window.crush.toggleFigures()), false, "the menu did not show the figures");
      await openMenu();
      const [download] = await Promise.all([phone.page.waitForEvent("download"), phone.page.click("#save-screenshot")]);
      assert.match(download.suggestedFilename(), /^crush-\d+\.png$/);
      const png = fs.readFileSync(await download.path());
      assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "not a PNG");
      assert.deepEqual(phone.errors, []);
    }));
});

describe("touch", () => {
  // The same hold with a finger on a phone and with the mouse on a desktop browser.
  const cases = [
    { name: "a held finger", touch: true, dpr: 3 },
    { name: "the held mouse button", touch: false, dpr: 2 },
  ];
  for (const { name, touch, dpr } of cases) {
    test(`${name} reaches the game where it is, starts the sound, makes her sit, and letting go stands her up`, () =>
      withPhone({ dpr, touch }, async (phone) => {
        await phone.load(query);
        // Sound waits for the first activation (the browser is launched to
        // hold it back, as a phone does): nothing is made before it.
        assert.equal(await phone.audioState(), null);
        await phone.waitFor((s) => s.state === "Game" || s.state === "TapToStart", "the game to be ready");
        if ((await phone.status()).state === "TapToStart") {
          await phone.tap(phone.thumb());
          await phone.waitFor((s) => s.state === "Game", "the tap that starts the level");
        }
        const at = phone.thumb();
        await phone.press(at);
        // Page pixels (y down) become drawing-buffer pixels (y up).
        const held = await phone.waitFor((s) => s.sitting === true, "her to sit");
        assert.ok(held.pointer.down);
        // Drawing-buffer pixels per page pixel, where the HUD is drawn: the
        // device's ratio, or on a slow GPU fewer, never under 2 (the HUD stays sharp).
        const k = held.screen.width / PHONE.width;
        assert.ok(k >= Math.min(2, dpr) - 0.01 && k <= dpr + 0.01, `drawing buffer at ${k} at pixel ratio ${dpr}`);
        assert.equal(held.screen.dpr, k);
        assert.ok(held.screen.sceneScale * k >= Math.min(0.75, dpr) - 0.01, `scene at ${held.screen.sceneScale * k}`);
        assert.ok(Math.abs(held.pointer.x - at.x * k) <= k + 1, `pointer x ${held.pointer.x} for page x ${at.x}`);
        assert.ok(Math.abs(held.pointer.y - (PHONE.height - at.y) * k) <= k + 1,
                  `pointer y ${held.pointer.y} for page y ${at.y}`);
        await phone.release();
        const up = await phone.waitFor((s) => s.sitting === false, "her to stand up");
        assert.equal(up.pointer.down, false);
        // A lifted finger or a click is an activation: the sound runs.
        await phone.lookUntil(() => window.crush.audioState() === "running", "the sound to run");
        // A finger asks for the whole screen; a mouse leaves the window as it is.
        assert.equal(await phone.look(() => document.fullscreenElement !== null), touch, "fullscreen after the first lift");
      }));
  }
});

// Where the game stands: the level's progress and lives, which no frame
// changes while the game is paused.
const standing = (s) => ({ level: s.level, progress: s.progress, lives: s.lives, scene: s.scene });

// Starts the level and plays a moment of it, so there is a game to pause.
async function inPlay(phone) {
  await phone.load(query);
  await phone.waitFor((s) => s.state === "Game" || s.state === "TapToStart", "the game to be ready");
  if ((await phone.status()).state === "TapToStart") await phone.tap(phone.thumb());
  const s = await phone.waitFor((t) => t.state === "Game", "the level to start");
  return phone.waitFor((t) => t.frames >= s.frames + 10, "ten frames of play");
}

// Taps where no button is and waits for the game to go on.
async function tapToGoOn(phone, paused) {
  await phone.tap(phone.thumb());
  const on = await phone.waitFor((s) => !s.held && s.frames > paused.frames + 5, "the game to go on after the tap");
  assert.equal(on.seat.timeScale, 1);
  assert.equal(on.sitting, false, "the tap that ended the pause made her sit");
  return on;
}

describe("interruptions", () => {
  test("a lost WebGL context pauses the game; given back, everything is drawn again where it was", () =>
    withPhone({ dpr: 2 }, async (phone) => {
      phone.expectConsole(/the graphics context was lost; the game waits/);
      const before = await inPlay(phone);
      await phone.look(() => {
        window.loseContext = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
      });
      await phone.page.waitForTimeout(500);
      const lost = await phone.status();
      assert.equal(lost.frames <= before.frames + 2, true, `${lost.frames - before.frames} frames ran without a context`);
      await phone.look(() => window.loseContext.restoreContext());
      const back = await phone.waitFor((s) => s.frames > lost.frames + 5 && s.graphics === "webgl2" && s.drawCalls > 0,
                                       "frames drawn on the context given back");
      assert.equal(back.held, true, "paused until a tap");
      assert.deepEqual(standing(back), standing(lost));
      assert.equal(back.graphicsError, "");
      await tapToGoOn(phone, back);
    }));

  test("a hidden page stops the game and its sound; shown again it waits, paused, for a tap", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await inPlay(phone);
      await phone.tap(phone.thumb());  // an activation, if the level began without one
      await phone.lookUntil(() => window.crush.audioState() === "running", "the sound to run");
      const setHidden = (hidden) => phone.look((h) => {
        Object.defineProperty(document, "hidden", { value: h, configurable: true });
        Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      }, hidden);
      await setHidden(true);
      const hidden = await phone.status();
      await phone.lookUntil(() => window.crush.audioState() === "suspended", "the sound to stop");
      await phone.page.waitForTimeout(500);
      const still = await phone.status();
      assert.ok(still.frames <= hidden.frames + 1, `${still.frames - hidden.frames} frames ran while hidden`);
      await setHidden(false);
      const shown = await phone.waitFor((s) => s.frames > still.frames + 5, "frames once shown");
      assert.equal(shown.held, true);
      assert.equal(shown.seat.timeScale, 0);
      assert.deepEqual(standing(shown), standing(still));
      await tapToGoOn(phone, shown);
      await phone.lookUntil(() => window.crush.audioState() === "running", "the sound to run again");
    }));
});

describe("delivery", () => {
  test("every download comes compressed and the bar counts its bytes", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      const encodings = {};
      phone.page.on("response", (r) => {
        const name = new URL(r.url()).pathname.split("/").pop();
        // A late response (the service worker filling its cache) may ask for
        // its headers after the page has closed; that one is not needed here.
        r.allHeaders().then((h) => { encodings[name] = h["content-encoding"] || "none"; }, () => {});
      });
      await phone.load(query);
      for (const name of ["crush.js", "crush.wasm", "crush.data"]) {
        assert.match(encodings[name] || "", /^(gzip|br)$/, `${name} came ${encodings[name]}`);
      }
      const load = await phone.page.evaluate(() => window.crush.load);
      assert.ok(load.total > 0 && load.bytes === load.total, `the bar counted ${load.bytes} of ${load.total} bytes`);
      assert.deepEqual(phone.errors, []);
    }));

  test("a first visit downloads each file once: the offline copy costs at most 5 % more on the wire", async () => {
    const proxy = await countingProxy(server.url);
    try {
      await withPhone({ dpr: 1 }, async (phone) => {
        phone.baseUrl = proxy.url;
        await phone.load(query);
        const files = await phone.look(async () => {
          const registration = await navigator.serviceWorker.ready;
          const worker = registration.active;
          // The worker's cache is full once it is active.
          const name = (await caches.keys()).find((n) => n.startsWith("crush-"));
          return { cached: name ? (await (await caches.open(name)).keys()).length : 0, state: worker.state };
        });
        assert.ok(files.cached > 0, JSON.stringify(files));
        const workerAt = proxy.log.find((e) => e.path.endsWith("/sw.js")).at;
        const sum = (entries) => entries.reduce((n, e) => n + e.bytes, 0);
        const own = sum(proxy.log.filter((e) => e.at < workerAt));
        const all = sum(proxy.log);
        assert.ok(all <= own * 1.05, `${all} bytes on the wire against the page's own ${own}:\n` +
                  proxy.log.map((e) => `  ${e.status} ${e.bytes} ${e.path}`).join("\n"));
      });
    } finally {
      await proxy.close();
    }
  });

  test("a second visit starts and plays with no network", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await phone.load(query);
      await phone.page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        // Controlled from the next load; the cache is filled once the worker is active.
        const names = await caches.keys();
        if (!names.some((n) => n.startsWith("crush-"))) throw new Error("no cache of the build");
      });
      await phone.context.setOffline(true);
      await phone.reload();
      assert.ok(await phone.page.evaluate(() => navigator.serviceWorker.controller !== null),
                "the reload was not served by the worker");
      await phone.sitsWhenHeld();
      assert.deepEqual(phone.errors, []);
    }));

});

describe("the playable ad", () => {
  test("the one-file build plays opened from disk and gives the page one global name", (t) =>
    withPhone({ dpr: 1 }, async (phone) => {
      // What a page opened from disk has anyway.
      const dir = scratchDir(t, "crush-blank-");
      fs.writeFileSync(path.join(dir, "blank.html"), "<!doctype html><title>blank</title>");
      const blank = await phone.context.newPage();
      await blank.goto(pathToFileURL(path.join(dir, "blank.html")).href);
      const before = new Set(await blank.evaluate(() => Object.getOwnPropertyNames(window)));
      await blank.close();
      phone.baseUrl = pathToFileURL(singleFile).href;
      await phone.load();
      await phone.sitsWhenHeld();
      const added = (await phone.look(() => Object.getOwnPropertyNames(window))).filter((n) => !before.has(n));
      assert.deepEqual(added, ["crush"]);
    }));

  test("without an ad bridge the end card's install button opens the store in a new window", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      const store = "about:blank#store";
      await phone.page.goto(pathToFileURL(singleFile).href + `?endcard=1&store=${encodeURIComponent(store)}`);
      await phone.page.locator("#end-card").waitFor({ state: "visible", timeout: 30000 });
      const [popup] = await Promise.all([phone.context.waitForEvent("page"), phone.page.click("#install")]);
      assert.equal(popup.url(), store);
    }));

  test("in a sandboxed frame without storage it waits for the ad bridge, obeys its host and ends on a card that opens the store", (t) =>
    withPhone({ dpr: 2 }, async (phone) => {
      // The container's side: a page holding the ad in a frame with scripts
      // and nothing else (no storage, no popups), and the ad bridge in that
      // frame, which records what the ad asks of it.
      const dir = scratchDir(t, "crush-ad-");
      fs.copyFileSync(singleFile, path.join(dir, "crush.html"));
      const store = "https://store.example/crush";
      fs.writeFileSync(path.join(dir, "host.html"),
        '<!doctype html><body style="margin:0"><iframe sandbox="allow-scripts" style="border:0;width:100vw;height:100vh" ' +
        `src="crush.html?endcard=3&store=${encodeURIComponent(store)}"></iframe></body>`);
      await phone.context.addInitScript(() => {
        if (!location.pathname.endsWith("/crush.html")) return;
        const listeners = {};
        let state = "loading", viewable = false;
        window.mraid = {
          calls: [],
          getState: () => state,
          isViewable: () => viewable,
          addEventListener(type, f) {
            (listeners[type] ||= []).push(f);
          },
          open(url) {
            this.calls.push(["open", url]);
          },
          fire(type, value) {
            if (type === "ready") state = "default";
            if (type === "viewableChange") viewable = value;
            for (const f of listeners[type] || []) f(value);
          },
        };
      });
      phone.expectConsole(/preferences: cannot read localStorage/);
      await phone.page.goto(pathToFileURL(path.join(dir, "host.html")).href);
      const ad = phone.page.frames().find((f) => f.url().includes("crush.html"));
      const status = () => ad.evaluate(() => window.crush.status());
      const until = async (pred, what) => {
        for (const end = Date.now() + 30000; Date.now() < end; await phone.page.waitForTimeout(50)) {
          const s = await status();
          if (s && pred(s)) return s;
        }
        throw new Error(`waited for ${what}: ${JSON.stringify(await status())}`);
      };
      const waiting = await until((s) => s.firstFrameMs !== null, "the first frame");
      await phone.page.waitForTimeout(300);
      assert.equal((await status()).held, true, "the game ran before the bridge was ready and the ad in view");
      await ad.evaluate(() => window.mraid.fire("ready"));
      await ad.evaluate(() => window.mraid.fire("viewableChange", true));
      await until((s) => !s.held && s.frames > waiting.frames, "the game to run in view");

      // The host's own controls.
      await ad.evaluate(() => window.crush.pause());
      assert.equal((await status()).held, true);
      await ad.evaluate(() => window.crush.resume());
      await ad.evaluate(() => window.crush.setMuted(true));
      const muted = await status();
      assert.equal(muted.held, false);
      assert.equal(muted.volume, 0);
      await ad.evaluate(() => window.crush.setMuted(false));
      assert.equal((await status()).volume, 1);

      // Out of view the game holds still; the play time goes on once back.
      await ad.evaluate(() => window.mraid.fire("viewableChange", false));
      await until((s) => s.held, "the pause out of view");
      await ad.evaluate(() => window.mraid.fire("viewableChange", true));
      const card = ad.locator("#end-card");
      await card.waitFor({ state: "visible", timeout: 15000 });
      assert.equal((await status()).held, true, "the game plays on under the end card");
      const button = await ad.locator("#install").boundingBox();
      assert.ok(button.width >= 44 && button.height >= 44, `install button ${button.width}x${button.height}`);
      await ad.click("#install");
      assert.deepEqual(await ad.evaluate(() => window.mraid.calls), [["open", store]]);
    }));
});
