// The web build in headless Chromium at a phone's size, played by touch:
// the page starts and draws, touch drives the character, a level is played
// to a win and restarted from the finish screen, and the saved level
// survives a reload. Needs dist/web (scripts/build_web.sh) and Chromium.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone, PHONE } from "./phone.mjs";
import { serve } from "./static_server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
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

// A fresh phone (empty localStorage) for each case, closed afterwards.
async function withPhone(options, body) {
  const phone = await Phone.open(browser, server.url, options);
  try {
    return await body(phone);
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
      assert.deepEqual(s.screen, { width: PHONE.width * 3, height: PHONE.height * 3, dpr: 3 });
      const later = await phone.waitFor((t) => t.frames >= s.frames + 5, "five more frames");
      assert.ok(later.frames > s.frames);
      assert.deepEqual(phone.errors, []);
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

  test("names the scene file it cannot load, for the player to see", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await phone.page.goto(phone.baseUrl + "?scene=scenes/no_such_scene.json");
      const overlay = phone.page.locator("#overlay.error #message");
      await overlay.waitFor({ timeout: 30000 });
      assert.match(await overlay.textContent(), /scenes\/no_such_scene\.json/);
    }));

  test("sets unreadable saved preferences aside and starts afresh", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      await phone.page.addInitScript(() => {
        if (!sessionStorage.getItem("seeded")) {
          sessionStorage.setItem("seeded", "1");
          localStorage.setItem("crush.prefs", "{not json");
        }
      });
      const s = await phone.load(query);
      assert.ok(s.level === null || s.level === 0, `level ${s.level} from unreadable preferences`);
      const kept = await phone.page.evaluate(() => localStorage.getItem("crush.prefs.bad"));
      assert.equal(kept, "{not json");
      assert.ok(phone.console.some((l) => l.startsWith("warning:") && l.includes('localStorage["crush.prefs"] is unreadable')),
                "no warning about the unreadable store");
    }));
});

describe("touch", () => {
  // The same hold with a finger on a phone and with the mouse on a desktop browser.
  const cases = [
    { name: "a held finger", touch: true, dpr: 3 },
    { name: "the held mouse button", touch: false, dpr: 2 },
  ];
  for (const { name, touch, dpr } of cases) {
    test(`${name} reaches the game where it is, makes her sit, and letting go stands her up`, () =>
      withPhone({ dpr, touch }, async (phone) => {
        await phone.load(query);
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
        assert.ok(Math.abs(held.pointer.x - at.x * dpr) <= dpr, `pointer x ${held.pointer.x} for page x ${at.x}`);
        assert.ok(Math.abs(held.pointer.y - (PHONE.height - at.y) * dpr) <= dpr,
                  `pointer y ${held.pointer.y} for page y ${at.y}`);
        await phone.release();
        const up = await phone.waitFor((s) => s.sitting === false, "her to stand up");
        assert.equal(up.pointer.down, false);
        assert.deepEqual(phone.errors, []);
      }));
  }

  // At pixel ratio 1: the software renderer of a headless browser on a small
  // machine draws a larger buffer too slowly for the game to run at its pace
  // (the cases above cover the larger ratios).
  test("a level is played to a win, restarted from the finish screen, and its number survives a reload", () =>
    withPhone({ dpr: 1 }, async (phone) => {
      const start = await phone.load(query);
      const startLevel = start.level;
      const finish = await phone.playToFinish();
      assert.equal(finish.fail, false, `lost the level: ${JSON.stringify(finish)}`);
      assert.ok(finish.progress >= 0.999, `finished at progress ${finish.progress}`);

      await phone.tapButton("RestartButton");
      const restarted = await phone.waitFor((s) => s.state !== "Finish" && s.progress === 0, "the restarted level");
      assert.equal(restarted.level, startLevel + 1);
      assert.equal(restarted.lives, 3);

      // Stored as the desktop's prefs.json is: a JSON object of texts.
      const stored = JSON.parse(await phone.page.evaluate(() => localStorage.getItem("crush.prefs")));
      assert.ok(Object.values(stored).every((v) => typeof v === "string"), JSON.stringify(stored));

      const reloaded = await phone.reload();
      assert.equal(reloaded.level, startLevel + 1);
      assert.deepEqual(phone.errors, []);
    }));
});
