// Figures of the web build in headless Chromium (software WebGL on the CPU,
// so far below a phone's GPU): time from navigation to the first drawn frame
// and frames per second while a level is played by touch. Not a test; it
// prints a table.
//   node web/test/measure.mjs [seconds of play, default 20]
// (web/test/run.sh installs playwright-core; set CRUSH_WEBTEST_MODULES as it does.)
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone } from "./phone.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const query = process.env.CRUSH_WEBTEST_QUERY || "";
const playSeconds = Number(process.argv[2] || 20);
const loads = 3;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(dist);
const browser = await launchBrowser();
console.log(`Chromium ${browser.version()}, ${playSeconds} s of play, median of ${loads} loads\n`);
console.log("| pixel ratio | drawing buffer | program started | first frame | frames per second in play | page thread per frame |");
console.log("|---|---|---|---|---|---|");
try {
  for (const dpr of [3, 2, 1]) {
    const phone = await Phone.open(browser, server.url, { dpr });
    const starts = [], firsts = [];
    let s;
    for (let i = 0; i < loads; ++i) {
      s = i === 0 ? await phone.load(query) : await phone.reload();
      starts.push(s.startMs);
      firsts.push(s.firstFrameMs);
    }
    // Play for a while (or to the finish) with the touch player, counting frames against the clock.
    const t0 = Date.now();
    const f0 = (await phone.status()).frames;
    await phone.playToFinish(playSeconds * 1000).catch(() => {});
    const end = await phone.status();
    const fps = (end.frames - f0) / ((Date.now() - t0) / 1000);
    console.log(`| ${dpr} | ${s.screen.width}x${s.screen.height} | ${median(starts).toFixed(0)} ms | ` +
                `${median(firsts).toFixed(0)} ms | ${fps.toFixed(1)} | ${end.frameMs.toFixed(1)} ms |`);
    await phone.close();
  }
} finally {
  await browser.close();
  await server.close();
}
