// A phone in headless Chromium for the browser test: the page at a phone's
// size with touch, read through the page's status calls (web/page.js) and
// played with real touch events.
import { createRequire } from "node:module";
import { accessSync, constants } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

// playwright-core is installed outside the source tree (web/test/run.sh puts
// it in build-webtest/node_modules); CRUSH_WEBTEST_MODULES names another place.
const modules = process.env.CRUSH_WEBTEST_MODULES || path.resolve(here, "../../build-webtest/node_modules");
const { chromium } = createRequire(path.join(modules, "..", "resolve-from-here.js"))("playwright-core");

// The Chromium on PATH (CRUSH_CHROMIUM overrides).
export function findChromium() {
  if (process.env.CRUSH_CHROMIUM) return process.env.CRUSH_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error("no chromium on PATH (scripts/deps.sh --web installs it)");
}

// WebGL 2 without a GPU: ANGLE on SwiftShader, the software Vulkan. Sound
// is held back until the page's first activation, as on a phone.
export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--autoplay-policy=document-user-activation-required"],
  });
}

// A phone's page size in CSS pixels.
export const PHONE = { width: 390, height: 844 };

// The built-in player's rule, on what the page's status says (her seat's
// distances to each object, her timing, the conveyor's speed): stand when
// anything but a good object would reach her seat before she is up again,
// sit when a good one reaches it before she is down. `lateMs` is how long
// (real milliseconds) the answer takes to act: a look at the page, a touch
// event and the page's next frame, at a software renderer's frame rate.
export function wantsToSit(status, lateMs = 0) {
  const { sitSeconds, standSeconds, speed, timeScale } = status.seat;
  const late = (lateMs / 1000) * timeScale;
  const sitReach = speed * (sitSeconds + late);
  const standReach = speed * (standSeconds + late);
  let good = false;
  for (const o of status.nearHips) {
    if (o.leave <= 0) continue;
    if (o.kind !== "good") {
      if (o.enter < standReach) return false;
      continue;
    }
    good ||= o.enter < sitReach;
  }
  return good;
}

export class Phone {
  // `touch: false` makes a desktop browser with a mouse at the phone's size.
  static async open(browser, baseUrl, { touch = true, dpr = 2 } = {}) {
    const context = await browser.newContext({
      viewport: PHONE,
      deviceScaleFactor: dpr,
      hasTouch: touch,
      isMobile: touch,
    });
    const page = await context.newPage();
    const phone = new Phone(context, page, baseUrl, dpr, touch);
    phone.cdp = await context.newCDPSession(page);
    return phone;
  }

  constructor(context, page, baseUrl, dpr, touch) {
    this.context = context;
    this.touch = touch;
    this.page = page;
    this.baseUrl = baseUrl;
    this.dpr = dpr;
    // Everything the page printed, for the failure messages; and its
    // errors: console warnings and errors the case did not expect (see
    // expectConsole), and uncaught exceptions.
    this.console = [];
    this.errors = [];
    this.expected = [];
    page.on("console", (m) => {
      const line = `${m.type()}: ${m.text()}`;
      this.console.push(line);
      if ((m.type() === "error" || m.type() === "warning") && !this.expected.some((p) => p.test(m.text())))
        this.errors.push(line);
    });
    page.on("pageerror", (e) => this.errors.push(String(e)));
    this.finger = null;
  }

  // Console warnings and errors matching `pattern` belong to the case.
  expectConsole(pattern) {
    this.expected.push(pattern);
  }

  close() {
    return this.context.close();
  }

  // Call before load(): the page's start is watched, its long main-thread
  // tasks (the browser's long-task observer reports those over 50 ms) and
  // the loading bar's width at every animation frame until the game plays.
  watchStart() {
    return this.page.addInitScript(() => {
      const seen = (window.__start = { tasks: [], bar: [] });
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) seen.tasks.push({ at: e.startTime, ms: e.duration });
      }).observe({ type: "longtask", buffered: true });
      const look = () => {
        const fill = document.getElementById("fill");
        if (fill) seen.bar.push(fill.style.width);
        if (!(window.crush && window.crush.status && window.crush.status())) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
  }

  // What watchStart saw before the first frame of `status`: {tasks, bar,
  // load (crush.load), context: the task that made the WebGL context, or
  // null, and longest: the longest of the others' milliseconds (0 for none)}.
  async startSeen(status) {
    const { tasks, bar, load } = await this.look(() => ({ ...window.__start, load: window.crush.load }));
    const before = tasks.filter((t) => t.at < status.firstFrameMs);
    const holds = (t) => load.contextAtMs !== null && t.at <= load.contextAtMs &&
                         load.contextAtMs + load.contextMs <= t.at + t.ms + 1;
    const context = before.find(holds) || null;
    const others = before.filter((t) => t !== context);
    return { tasks: before, bar, load, context, longest: Math.max(0, ...others.map((t) => t.ms)) };
  }

  // Opens the page (`query` like "?scene=scenes/game.json") and waits for its first frame.
  async load(query = "") {
    await this.page.goto(this.baseUrl + query);
    return this.waitForFirstFrame();
  }

  async reload() {
    this.finger = null;
    await this.page.reload();
    return this.waitForFirstFrame();
  }

  waitForFirstFrame() {
    return this.waitFor((s) => s.firstFrameMs !== null, "the first frame", 60000);
  }

  // `fn(arg)` evaluated in the page, without the user activation that
  // Playwright's own evaluate hands the page: what waits for the player's
  // first activation (sound, vibration) sees only the case's touches, clicks
  // and keys.
  async look(fn, arg = null) {
    const { result, exceptionDetails } = await this.cdp.send("Runtime.evaluate", {
      expression: `(${fn})(${JSON.stringify(arg)})`,
      returnByValue: true,
      awaitPromise: true,
      userGesture: false,
    });
    if (exceptionDetails) throw new Error(exceptionDetails.exception?.description || exceptionDetails.text);
    return result.value;
  }

  // Looks until `fn(arg)` is true; returns what it gave.
  async lookUntil(fn, what, { arg = null, timeoutMs = 10000 } = {}) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.look(fn, arg);
      if (v) return v;
      if (Date.now() > end) throw new Error(`waited ${timeoutMs} ms for ${what}`);
      await this.page.waitForTimeout(40);
    }
  }

  audioState() {
    return this.look(() => window.crush.audioState());
  }

  status() {
    return this.look(() => window.crush && window.crush.status ? window.crush.status() : null);
  }

  buttonRect(name) {
    return this.look((n) => window.crush.buttonRect(n), name);
  }

  // Polls the status until `pred` holds; returns that status.
  async waitFor(pred, what, timeoutMs = 30000) {
    const end = Date.now() + timeoutMs;
    let s = null;
    for (;;) {
      s = await this.status();
      if (s && pred(s)) return s;
      if (Date.now() > end) {
        throw new Error(`waited ${timeoutMs} ms for ${what}; last status ${JSON.stringify(s)}\n` +
                        `page errors: ${JSON.stringify(this.errors)}\nlast console lines:\n  ` +
                        this.console.slice(-15).join("\n  "));
      }
      await this.page.waitForTimeout(40);
    }
  }

  // Where a thumb rests: low in the middle, away from the HUD (page pixels).
  thumb() {
    const v = this.page.viewportSize();
    return { x: Math.round(v.width * 0.5), y: Math.round(v.height * 0.65) };
  }

  // One finger down and held (touch), or the left mouse button.
  async press(at = this.thumb()) {
    this.finger = at;
    if (this.touch) {
      await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: at.x, y: at.y }] });
    } else {
      await this.page.mouse.move(at.x, at.y);
      await this.page.mouse.down();
    }
  }

  async release() {
    if (!this.finger) return;
    this.finger = null;
    if (this.touch) await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    else await this.page.mouse.up();
  }

  // A press and release a few frames apart, so the game sees both.
  async tap(at) {
    await this.press(at);
    await this.page.waitForTimeout(120);
    await this.release();
  }

  // Taps the middle of the named button once it is shown and has stopped moving.
  async tapButton(name, timeoutMs = 20000) {
    const end = Date.now() + timeoutMs;
    let last = null;
    for (;;) {
      const r = await this.buttonRect(name);
      if (r && last && Math.abs(r.x - last.x) < 0.5 && Math.abs(r.y - last.y) < 0.5 &&
          Math.abs(r.width - last.width) < 0.5) {
        await this.tap({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
        return r;
      }
      if (Date.now() > end) throw new Error(`no still "${name}" within ${timeoutMs} ms (last rect ${JSON.stringify(r)})`);
      last = r;
      await this.page.waitForTimeout(150);
    }
  }

  // The game's speed by its debug keys ("1" to "5"), pressed on the page's keyboard.
  async setGameSpeed(times) {
    await this.page.keyboard.press(`Digit${times}`);
  }

  // Starts the level if it waits for a tap, then holds a finger until she sits and lets go.
  async sitsWhenHeld() {
    await this.waitFor((s) => s.state === "Game" || s.state === "TapToStart", "the game to be ready");
    if ((await this.status()).state === "TapToStart") {
      await this.tap(this.thumb());
      await this.waitFor((s) => s.state === "Game", "the tap that starts the level");
    }
    await this.press();
    await this.waitFor((s) => s.sitting === true, "her to sit");
    await this.release();
    return this.waitFor((s) => s.sitting === false, "her to stand up");
  }

  // Plays from wherever the level is until the finish screen, as a player
  // would: a tap to start, then holding while wantsToSit. Returns the status
  // at the finish.
  async playToFinish(timeoutMs = 360000) {
    const end = Date.now() + timeoutMs;
    // How late an answer acts: the time between two looks at the page (which
    // includes a frame or more of the page's), kept as a running mean.
    let lastLook = 0, lateMs = 100;
    for (;;) {
      const s = await this.status();
      const now = Date.now();
      if (lastLook) lateMs = 0.8 * lateMs + 0.2 * (now - lastLook + s.frameMs);
      lastLook = now;
      if (s.state === "Finish") {
        await this.release();
        return s;
      }
      if (Date.now() > end) throw new Error(`the level did not finish within ${timeoutMs} ms: ${JSON.stringify(s)}`);
      if (s.state === "TapToStart") {
        await this.tap(this.thumb());
        await this.page.waitForTimeout(300);
        lastLook = 0;
        continue;
      }
      if (s.state === "Game") {
        const sit = wantsToSit(s, lateMs);
        if (sit && !this.finger) await this.press();
        else if (!sit && this.finger) await this.release();
      }
      await this.page.waitForTimeout(15);
    }
  }
}
