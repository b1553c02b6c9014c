// Figures of the web build in headless Chromium (software WebGL on the CPU,
// so far below a phone's GPU), served compressed by scripts/serve_web.py:
//   - the time from navigation to the first drawn frame, cold (a fresh
//     browser context each time: no cache, no service worker), median of
//     five, without throttling and at 10 Mbit/s with 60 ms round trips
//     (Chromium's network throttling);
//   - frames per second while a level is played by touch, with the drawing
//     buffer's size (where the HUD draws) and the 3D scene's pixels per CSS
//     pixel (the render scale) where it settled, at pixel ratios 3, 2 and 1.
// Not a test; it prints tables.
//   node web/test/measure.mjs [seconds of play, default 20]
// (web/test/run.sh installs playwright-core; set CRUSH_WEBTEST_MODULES as it does.)
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone, PHONE } from "./phone.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const query = process.env.CRUSH_WEBTEST_QUERY || "";
const playSeconds = Number(process.argv[2] || 20);
const loads = 5;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const NETWORKS = [
  { name: "no throttling", conditions: null },
  {
    name: "10 Mbit/s, 60 ms round trips",
    conditions: { offline: false, latency: 60, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 },
  },
];

const server = await serve(dist);
const browser = await launchBrowser();
console.log(`Chromium ${browser.version()}, pixel ratio 3, ${PHONE.width}x${PHONE.height}\n`);
try {
  console.log(`| network | first frame (median of ${loads} cold loads) | all of them | downloads done |`);
  console.log("|---|---|---|---|");
  for (const net of NETWORKS) {
    const firsts = [], done = [];
    for (let i = 0; i < loads; ++i) {
      const phone = await Phone.open(browser, server.url, { dpr: 3 });
      if (net.conditions) {
        await phone.cdp.send("Network.enable");
        await phone.cdp.send("Network.emulateNetworkConditions", net.conditions);
      }
      const s = await phone.load(query);
      firsts.push(s.firstFrameMs);
      done.push(await phone.page.evaluate(() => window.crushLoad.doneMs));
      await phone.close();
    }
    const ms = (x) => `${(x / 1000).toFixed(2)} s`;
    console.log(`| ${net.name} | ${ms(median(firsts))} | ${firsts.map(ms).join(", ")} | ${ms(median(done))} |`);
  }

  console.log(`\n${playSeconds} s of play by touch:\n`);
  console.log("| pixel ratio | drawing buffer | 3D scene at the end (per CSS pixel) | frames per second in play | page thread per frame |");
  console.log("|---|---|---|---|---|");
  for (const dpr of [3, 2, 1]) {
    const phone = await Phone.open(browser, server.url, { dpr });
    await phone.load(query);
    // Counting starts once the render scale had a few seconds to settle.
    await phone.page.waitForTimeout(3000);
    const t0 = Date.now();
    const f0 = (await phone.status()).frames;
    await phone.playToFinish(playSeconds * 1000).catch(() => {});
    const end = await phone.status();
    const fps = (end.frames - f0) / ((Date.now() - t0) / 1000);
    const scene = end.screen.sceneScale;
    console.log(`| ${dpr} | ${end.screen.width}x${end.screen.height} | ` +
                `${Math.round(end.screen.width * scene)}x${Math.round(end.screen.height * scene)} ` +
                `(${(end.screen.dpr * scene).toFixed(2)}) | ` +
                `${fps.toFixed(1)} | ${end.frameMs.toFixed(1)} ms |`);
    await phone.close();
  }
} finally {
  await browser.close();
  await server.close();
}
