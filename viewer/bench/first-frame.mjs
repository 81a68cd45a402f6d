// The time from opening a page of `yelmora draw -o PAGE.html` to its first
// frame on screen, in headless Chromium with software WebGL: the median of
// RUNS fresh pages (default 5).
//
// Usage: node bench/first-frame.mjs PAGE.html [RUNS]
import { statSync } from "node:fs";
import { availableParallelism } from "node:os";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

import { browserPath, launchOptions } from "../test/browser.mjs";

const [file, runsText = "5"] = process.argv.slice(2);
if (!file) {
  console.error("usage: node bench/first-frame.mjs PAGE.html [RUNS]");
  process.exit(2);
}
const browser = await chromium.launch(launchOptions(browserPath()));
const times = [];
let drawn = 0;
let summary = "";
try {
  for (let run = 0; run < Number(runsText); ++run) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(pathToFileURL(resolve(file)).href);
    await page.waitForFunction(() => window.yelmoraViewer?.firstFrame != null, null, { timeout: 120000 });
    const result = await page.evaluate(() => {
      const v = window.yelmoraViewer;
      return { firstFrame: v.firstFrame, drawn: v.renderedNodes(), nodes: v.data.graphNodes,
        quotient: v.data.quotient, renderer: (() => {
          const gl = document.createElement("canvas").getContext("webgl");
          const info = gl?.getExtension("WEBGL_debug_renderer_info");
          return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "unknown";
        })() };
    });
    times.push(result.firstFrame);
    drawn = result.drawn;
    summary = `${result.nodes} graph nodes, ${drawn} drawn${result.quotient ? " (quotient)" : ""}; ` +
      `WebGL: ${result.renderer}`;
    await page.close();
  }
} finally {
  await browser.close();
}
times.sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
console.log(`${file}: ${(statSync(file).size / 1e6).toFixed(1)} MB; ${summary}`);
console.log(`first frame: median ${median.toFixed(0)} ms over ${times.length} runs ` +
  `(${times.map((t) => t.toFixed(0)).join(", ")}); ${availableParallelism()} cores`);
