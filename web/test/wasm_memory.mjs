// The program's memory (its WebAssembly memory, in bytes) at the page's
// first drawn frame and two seconds later (the scene's reserve made, play
// under way), in headless Chromium at pixel ratio 3: min and median of
// `loads` cold loads, each in a fresh browser context. Not a test; it prints
// a table.
//   node web/test/wasm_memory.mjs [loads, default 5]
// (web/test/run.sh installs playwright-core; set CRUSH_WEBTEST_MODULES as it does.)
import path from "node:path";
import { fileURLToPath } from "node:url";

import { launchBrowser, Phone } from "./phone.mjs";
import { serve } from "./server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.CRUSH_WEB_DIST || path.resolve(here, "../../dist/web");
const loads = Math.max(1, Number(process.argv[2] || 5));

const server = await serve(dist);
const browser = await launchBrowser();
try {
  const bytes = [], later = [];
  for (let i = 0; i < loads; ++i) {
    const phone = await Phone.open(browser, server.url, { dpr: 3 });
    // The page keeps its instance to itself: its memory is caught as it is made.
    await phone.page.addInitScript(() => {
      const instantiate = WebAssembly.instantiate;
      // Given to the program among its imports, or made by it and exported,
      // under whatever name the build gave it.
      const find = (table) => {
        for (const v of Object.values(table || {}))
          if (v instanceof WebAssembly.Memory) return v;
          else if (v && typeof v === "object" && !(v instanceof WebAssembly.Memory)) {
            const inner = Object.values(v).find((x) => x instanceof WebAssembly.Memory);
            if (inner) return inner;
          }
        return null;
      };
      WebAssembly.instantiate = async (...args) => {
        const made = await instantiate.apply(WebAssembly, args);
        window.__crushMemory = find((made.instance || made).exports) || find(args[1]);
        return made;
      };
    });
    await phone.load();
    const size = () => phone.page.evaluate(() => window.__crushMemory.buffer.byteLength);
    bytes.push(await size());
    await phone.page.waitForTimeout(2000);
    later.push(await size());
    await phone.close();
  }
  const row = (what, xs) => {
    const sorted = [...xs].sort((a, b) => a - b);
    console.log(`| ${what} | ${sorted[0]} / ${sorted[Math.floor(sorted.length / 2)]} bytes | ${xs.join(", ")} |`);
  };
  console.log("| wasm memory | min / median | the loads |");
  console.log("|---|---|---|");
  row("at the first frame", bytes);
  row("two seconds later", later);
} finally {
  await browser.close();
  await server.close();
}
