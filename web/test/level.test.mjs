// The web build in headless Chromium at a phone's size: a level is played to
// a win by touch, at a raised game speed (the debug key "4"), restarted from
// the finish screen, and the saved level survives a reload, also one made on
// the finish screen without the restart; the page's replay of the session
// plays natively with every checkpoint equal. Its own file, so
// web/test/run.sh runs it beside crush.test.mjs. Needs dist/web, Chromium and
// the desktop build's executable (build/app/crush, or $CRUSH_EXE).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone } from "./phone.mjs";
import { scratchDir } from "./scratch.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const query = process.env.CRUSH_WEBTEST_QUERY || "";
const nativeExe = process.env.CRUSH_EXE || path.resolve(here, "../../build/app/crush");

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

// At pixel ratio 1 and four times the game's speed: a quick win that still
// plays by touch through the page (crush.test.mjs covers the larger ratios).
test("a level is played to a win, restarted from the finish screen, replayed natively, and its number survives a reload", async (t) => {
  const phone = await Phone.open(browser, server.url, { dpr: 1 });
  try {
    const start = await phone.load(query);
    const startLevel = start.level;
    await phone.setGameSpeed(4);
    const finish = await phone.playToFinish();
    assert.equal(finish.fail, false, `lost the level: ${JSON.stringify(finish)}`);
    assert.ok(finish.progress >= 0.999, `finished at progress ${finish.progress}`);

    await phone.tapButton("RestartButton");
    const restarted = await phone.waitFor((s) => s.state !== "Finish" && s.progress === 0, "the restarted level");
    assert.equal(restarted.level, startLevel + 1);
    assert.equal(restarted.lives, 3);

    // The session so far, recorded in the page, replayed by the desktop build.
    const replay = await phone.page.evaluate(() => window.crush.replayText());
    const dir = scratchDir(t, "crush-web-replay-");
    const file = path.join(dir, "level.replay");
    fs.writeFileSync(file, replay);
    const native = spawnSync(nativeExe, ["--replay", file, "--prefs", path.join(dir, "prefs")], { encoding: "utf8" });
    assert.equal(native.status, 0, `the native replay of ${file}: ${native.stdout}${native.stderr}`);
    assert.match(native.stdout + native.stderr, /frames replayed, [1-9]\d* checkpoints equal/);

    // Stored as the desktop's prefs.json is: a JSON object of texts.
    const stored = JSON.parse(await phone.page.evaluate(() => localStorage.getItem("crush.prefs")));
    assert.ok(Object.values(stored).every((v) => typeof v === "string"), JSON.stringify(stored));

    const reloaded = await phone.reload();
    assert.equal(reloaded.level, startLevel + 1);
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});

// Closing or reloading the page on the finish screen, without the restart,
// keeps the won level.
test("a won level survives a reload on the finish screen", async () => {
  const phone = await Phone.open(browser, server.url, { dpr: 1 });
  try {
    const start = await phone.load(query);
    await phone.setGameSpeed(4);
    const finish = await phone.playToFinish();
    assert.equal(finish.fail, false, `lost the level: ${JSON.stringify(finish)}`);
    assert.equal(finish.level, start.level + 1);

    const reloaded = await phone.reload();
    assert.equal(reloaded.level, start.level + 1);
    assert.deepEqual(phone.errors, []);
  } finally {
    await phone.close();
  }
});
