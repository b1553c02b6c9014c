// Figures of the web build in headless Chromium (software WebGL on the CPU,
// so far below a phone's GPU), served compressed by scripts/serve_web.py:
//   - the time from navigation to the first drawn frame, cold (a fresh
//     browser context each time: no cache, no service worker), median of
//     five, without throttling and at 10 Mbit/s with 60 ms round trips
//     (Chromium's network throttling), with the longest main-thread task
//     before it (the long-task observer's, but the one that makes the WebGL
//     context, a single call into the browser, given apart);
//   - frames per second while a level is played by touch, with the drawing
//     buffer's size (where the HUD draws) and the 3D scene's pixels per CSS
//     pixel (the render scale) where they settled, at pixel ratios 3, 2 and
//     1, each ratio played `repetitions` times (the ratios taking turns), with
//     the machine's load average (the software renderer takes every core it
//     can get, so other work on the machine shows in its frame rate), then
//     the min and median of each ratio.
// Not a test; it prints tables.
//   node web/test/measure.mjs [seconds of play, default 20] [repetitions, default 1]
// (web/test/run.sh installs playwright-core; set CRUSH_WEBTEST_MODULES as it does.)
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone, PHONE } from "./phone.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const query = process.env.CRUSH_WEBTEST_QUERY || "";
const playSeconds = Number(process.argv[2] || 20);
const repetitions = Math.max(1, Number(process.argv[3] || 1));
const loads = 5;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// The mean of the middle two for an even count.
const middle = (xs) => {
  const s = [...xs].sort((a, b) => a - b), m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const load = () => os.loadavg()[0].toFixed(1);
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
  console.log(`| network | first frame (median of ${loads} cold loads) | all of them | downloads done | ` +
              "longest task before it, median (all) | the WebGL context's making, median (all) | load average |");
  console.log("|---|---|---|---|---|---|---|");
  for (const net of NETWORKS) {
    const firsts = [], done = [], longest = [], contexts = [];
    const loadBefore = load();
    for (let i = 0; i < loads; ++i) {
      const phone = await Phone.open(browser, server.url, { dpr: 3 });
      if (net.conditions) {
        await phone.cdp.send("Network.enable");
        await phone.cdp.send("Network.emulateNetworkConditions", net.conditions);
      }
      await phone.watchStart();
      const s = await phone.load(query);
      const start = await phone.startSeen(s);
      firsts.push(s.firstFrameMs);
      done.push(start.load.doneMs);
      longest.push(start.longest);
      contexts.push(start.load.contextMs);
      await phone.close();
    }
    const ms = (x) => `${(x / 1000).toFixed(2)} s`;
    const few = (xs) => `${Math.round(median(xs))} ms (${xs.map(Math.round).join(", ")})`;
    console.log(`| ${net.name} | ${ms(median(firsts))} | ${firsts.map(ms).join(", ")} | ${ms(median(done))} | ` +
                `${few(longest)} | ${few(contexts)} | ${loadBefore}, ${load()} |`);
  }

  console.log(`\n${playSeconds} s of play by touch, ${repetitions} time(s) at each ratio:\n`);
  console.log("| pixel ratio | run | drawing buffer (per CSS pixel) | 3D scene at the end (per CSS pixel) | " +
              "frames per second in play | page thread per frame | load average before, after |");
  console.log("|---|---|---|---|---|---|---|");
  const rates = { 3: [], 2: [], 1: [] };
  for (let run = 1; run <= repetitions; ++run) {
    for (const dpr of [3, 2, 1]) {
      const loadBefore = load();
      const phone = await Phone.open(browser, server.url, { dpr });
      await phone.load(query);
      // Counting starts once the render scale had a few seconds to settle.
      await phone.page.waitForTimeout(3000);
      const t0 = Date.now();
      const f0 = (await phone.status()).frames;
      await phone.playToFinish(playSeconds * 1000).catch(() => {});
      const end = await phone.status();
      const fps = (end.frames - f0) / ((Date.now() - t0) / 1000);
      rates[dpr].push(fps);
      const { width, height, dpr: buffer, sceneScale: scene } = end.screen;
      console.log(`| ${dpr} | ${run} | ${width}x${height} (${buffer.toFixed(2)}) | ` +
                  `${Math.round(width * scene)}x${Math.round(height * scene)} (${(buffer * scene).toFixed(2)}) | ` +
                  `${fps.toFixed(1)} | ${end.frameMs.toFixed(1)} ms | ${loadBefore}, ${load()} |`);
      await phone.close();
    }
  }
  console.log("\n| pixel ratio | frames per second, min / median | the runs |");
  console.log("|---|---|---|");
  for (const dpr of [3, 2, 1]) {
    const r = rates[dpr];
    console.log(`| ${dpr} | ${Math.min(...r).toFixed(1)} / ${middle(r).toFixed(1)} | ${r.map((x) => x.toFixed(1)).join(", ")} |`);
  }
} finally {
  await browser.close();
  await server.close();
}
