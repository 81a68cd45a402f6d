// The pages of `yelmora draw -o PAGE.html` in a real headless Chromium,
// opened from disk: what they draw, how they answer the mouse and the search
// box, and that they ask for nothing over the network.
//
// Environment: YELMORA (the command), GENERATE_GRAPH (bench's generator),
// EXAMPLES (the examples folder), CHROMIUM (the browser, default: chromium on
// PATH), VIEWER_SCREENSHOT (where to keep the two-cycles screenshot, optional).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

import { browserPath, launchOptions } from "./browser.mjs";

const yelmora = process.env.YELMORA;
const examples = process.env.EXAMPLES;
assert.ok(yelmora && examples, "YELMORA and EXAMPLES must name the command and the examples");

let work;
let browser;
before(async () => {
  work = mkdtempSync(join(tmpdir(), "yelmora-page-"));
  browser = await chromium.launch(launchOptions(browserPath()));
});
after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

function draw(graph, name, ...options) {
  const out = join(work, name);
  execFileSync(yelmora, ["draw", "ctc", graph, "-o", out, "--quiet", ...options], { stdio: "inherit" });
  return out;
}

// The expected values of an example, by label, from its .expected.tsv.
function expectedValues(stem) {
  const rows = readFileSync(join(examples, `${stem}.expected.tsv`), "utf8").trim().split("\n").slice(1);
  return new Map(rows.map((row) => row.split("\t")));
}

// Opens a page, with the network off, and records its console errors, page
// errors and requests.
async function open(file) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 750 }, offline: true });
  const log = { errors: [], requests: [] };
  page.on("console", (m) => { if (m.type() === "error") log.errors.push(m.text()); });
  page.on("pageerror", (e) => log.errors.push(e.message));
  page.on("request", (r) => log.requests.push(r.url()));
  const url = pathToFileURL(file).href;
  await page.goto(url);
  await page.waitForFunction(() => window.yelmoraViewer?.firstFrame != null);
  return { page, log, url };
}

function assertQuiet({ log, url }) {
  assert.deepEqual(log.errors, [], "console errors");
  assert.deepEqual(log.requests, [url], "requests other than the page itself");
}

async function keyOfLabel(page, label) {
  return page.evaluate((l) => window.yelmoraViewer.graph.findNode((k, a) => a.label === l), label);
}

// Where a node is in the page (the renderer's viewport is the stage).
async function pageOf(page, key) {
  const { x, y } = await page.evaluate((k) => window.yelmoraViewer.viewportOf(k), key);
  const stage = await page.locator("#stage").boundingBox();
  return { x: stage.x + x, y: stage.y + y };
}

// Waits until the renderer has drawn what was last asked of it.
function nextFrame(page) {
  return page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

async function hover(page, key) {
  await nextFrame(page);
  const { x, y } = await pageOf(page, key);
  await page.mouse.move(x + 1, y + 1);
  await page.mouse.move(x, y);
  await page.waitForFunction((k) => document.getElementById("tooltip").dataset.node === k, key);
  return page.locator("#tooltip").innerText();
}

async function shownLabels(page) {
  return page.evaluate(() => window.yelmoraViewer.shownNodes()
    .map((k) => window.yelmoraViewer.graph.getNodeAttribute(k, "label")));
}

// Counts, in a blank page, the screenshot's pixels that are not white and
// those of one colour.
async function pixelCounts(png, colour) {
  const scratch = await browser.newPage();
  try {
    return await scratch.evaluate(async ([data, hex]) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
      let ink = 0;
      let ofColour = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i] < 250 || pixels[i + 1] < 250 || pixels[i + 2] < 250) ++ink;
        if (want.every((v, k) => Math.abs(pixels[i + k] - v) <= 2)) ++ofColour;
      }
      return { ink, ofColour, total: pixels.length / 4 };
    }, [png.toString("base64"), colour]);
  } finally {
    await scratch.close();
  }
}

const EXAMPLES = [
  ["two-cycles", "two-cycles.txt"],
  ["forest", "forest.txt"],
  ["triangle-with-tail", "triangle-with-tail.graphml"],
  ["loops-and-parallel", "loops-and-parallel.csv"],
];

for (const [stem, file] of EXAMPLES) {
  test(`${stem}: every node drawn, hover, legend, search, no request`, async () => {
    const values = expectedValues(stem);
    const opened = await open(draw(join(examples, file), `${stem}.html`));
    const { page } = opened;
    try {
      assert.equal(await page.evaluate(() => window.yelmoraViewer.renderedNodes()), values.size);
      assert.deepEqual(new Set(await shownLabels(page)), new Set(values.keys()));

      // Hover: the node's label and its value from the expected output.
      const [label, value] = [...values][Math.floor(values.size / 2)];
      const text = await hover(page, await keyOfLabel(page, label));
      assert.match(text, new RegExp(`^${label}$`, "m"));
      assert.match(text, new RegExp(`^value ${value}$`, "m"));

      // The legend's first entry hides exactly the nodes of its value.
      const entry = page.locator('#legend button[data-group="0"]');
      const shownValue = (await entry.innerText()).match(/^value (\S+):/)[1];
      await entry.click();
      const hiddenNow = [...values].filter(([, v]) => v === shownValue).map(([l]) => l);
      assert.ok(hiddenNow.length > 0);
      assert.deepEqual(new Set(await shownLabels(page)),
        new Set([...values.keys()].filter((l) => !hiddenNow.includes(l))));
      await entry.click();
      assert.equal((await shownLabels(page)).length, values.size);
      // A shift-click on the last entry shows its class alone; a click on
      // every hidden entry brings all back.
      const entries = page.locator("#legend button");
      const last = entries.last();
      await last.click({ modifiers: ["Shift"] });
      const alone = await shownLabels(page);
      assert.ok(alone.length > 0 && alone.length < values.size);
      const lastValues = new Set(alone.map((l) => values.get(l)));
      if ((await last.innerText()).startsWith("value "))
        assert.deepEqual([...lastValues], [(await last.innerText()).match(/^value (\S+):/)[1]]);
      for (let i = 0; i < await entries.count() - 1; ++i) await entries.nth(i).click();
      assert.equal((await shownLabels(page)).length, values.size);

      // Search: the named node ends up in the middle of the stage.
      const target = [...values.keys()].at(-1);
      await page.fill("#search", target);
      await page.press("#search", "Enter");
      await page.waitForFunction((t) =>
        document.getElementById("search-message").textContent === `found ${t}`, target);
      const centre = await page.evaluate((k) => window.yelmoraViewer.viewportOf(k),
        await keyOfLabel(page, target));
      const stage = await page.locator("#stage").boundingBox();
      assert.ok(Math.abs(centre.x - stage.width / 2) < 2 && Math.abs(centre.y - stage.height / 2) < 2,
        `search put ${target} at ${JSON.stringify(centre)} in ${JSON.stringify(stage)}`);

      await page.mouse.move(999, 749);
      await nextFrame(page);
      const png = await page.screenshot();
      const colour = await page.evaluate(() => window.yelmoraViewer.data.classes.colour[0]);
      const counts = await pixelCounts(png, colour);
      assert.ok(counts.ink > counts.total / 100 && counts.ofColour > 50,
        `blank screenshot: ${JSON.stringify(counts)}`);
      if (stem === "two-cycles" && process.env.VIEWER_SCREENSHOT) {
        await page.evaluate(() => window.yelmoraViewer.renderer.getCamera()
          .setState({ x: 0.5, y: 0.5, ratio: 1, angle: 0 }));
        await page.screenshot({ path: process.env.VIEWER_SCREENSHOT });
      }
      assertQuiet(opened);
    } finally {
      await page.close();
    }
  });
}

test("core/forest toggle shows one part at a time", async () => {
  const values = expectedValues("two-cycles");
  const opened = await open(draw(join(examples, "two-cycles.txt"), "toggle.html"));
  const { page } = opened;
  try {
    const core = await page.evaluate(() => window.yelmoraViewer.data.classes.value[0]);
    for (const [part, wanted] of [["core", (v) => v === core], ["forest", (v) => v !== core],
      ["both", () => true]]) {
      await page.selectOption("#part", part);
      const expected = [...values].filter(([, v]) => wanted(v)).map(([l]) => l);
      assert.deepEqual(new Set(await shownLabels(page)), new Set(expected), part);
    }
    assertQuiet(opened);
  } finally {
    await page.close();
  }
});

test("a generated graph of 10^4 nodes, whole and as the quotient", async () => {
  const generator = process.env.GENERATE_GRAPH;
  assert.ok(generator, "GENERATE_GRAPH must name the graph generator");
  const graph = join(work, "mixed.txt");
  execFileSync(generator, ["--kind", "mixed", "10000", graph], { stdio: ["ignore", "ignore", "ignore"] });
  const values = new Map(execFileSync(yelmora, ["run", "ctc", graph, "--quiet"], { encoding: "utf8",
    maxBuffer: 1 << 26 }).trim().split("\n").slice(1).map((row) => row.split("\t")));
  assert.equal(values.size, 10000);

  const whole = await open(draw(graph, "whole.html", "--max-nodes", "10000"));
  try {
    const { page } = whole;
    assert.equal(await page.evaluate(() => window.yelmoraViewer.renderedNodes()), values.size);
    const [label, value] = [...values][1234];
    await page.fill("#search", label);
    await page.press("#search", "Enter");
    await page.waitForFunction((t) =>
      document.getElementById("search-message").textContent === `found ${t}`, label);
    const text = await hover(page, await keyOfLabel(page, label));
    assert.match(text, new RegExp(`^value ${value}$`, "m"));
    assertQuiet(whole);
  } finally {
    await whole.page.close();
  }

  const file = draw(graph, "quotient.html");
  assert.ok(statSync(file).size < 20e6);
  const quotient = await open(file);
  try {
    const { page } = quotient;
    const drawn = await page.evaluate(() => {
      const v = window.yelmoraViewer;
      return { rendered: v.renderedNodes(), classes: v.data.classes.size.length,
        sum: v.data.classes.size.reduce((a, b) => a + b, 0), pieces: v.data.pieces.length };
    });
    assert.equal(drawn.rendered, drawn.classes);
    assert.equal(drawn.sum, values.size);
    assert.ok(drawn.pieces > 0);
    // A click on a small class opens its own nodes in its place.
    const piece = await page.evaluate(() => {
      const p = window.yelmoraViewer.data.pieces.find((q) => q.label.length > 1);
      return { cls: p.cls, labels: p.label };
    });
    const hub = `c${piece.cls}`;
    await page.evaluate((k) => {
      const { x, y } = window.yelmoraViewer.renderer.getNodeDisplayData(k);
      window.yelmoraViewer.renderer.getCamera().setState({ x, y, ratio: 0.05 });
    }, hub);
    const text = await hover(page, hub);
    assert.match(text, new RegExp(`class of ${piece.labels.length} nodes`));
    const { x, y } = await pageOf(page, hub);
    await page.mouse.click(x, y);
    await page.waitForFunction((n) => window.yelmoraViewer.renderedNodes() === n,
      drawn.rendered + piece.labels.length);
    const shown = new Set(await shownLabels(page));
    for (const l of piece.labels) assert.ok(shown.has(l), l);
    for (const l of piece.labels) assert.equal(values.get(l), values.get(piece.labels[0]));
    assertQuiet(quotient);
  } finally {
    await quotient.page.close();
  }
});

test("labels that look like markup stay text", async () => {
  const labels = ["</script><img/src=x>", "\"q\\u0022\\", "a&amp;b", "<!--", "\u00e9t\u00e9"];
  const graph = join(work, "markup.txt");
  writeFileSync(graph, labels.map((l, i) => `n${i} ${l}`).join("\n") + "\n");
  const opened = await open(draw(graph, "markup.html"));
  const { page } = opened;
  try {
    const shown = await shownLabels(page);
    assert.equal(shown.length, 2 * labels.length);
    for (const label of labels) {
      assert.ok(shown.includes(label), label);
      assert.match(await hover(page, await keyOfLabel(page, label)), /^value \d+$/m);
      assert.equal(await page.locator("#tooltip div").first().innerText(), label);
    }
    assertQuiet(opened);
  } finally {
    await page.close();
  }
});

test("an empty graph and a lone node open without errors", async () => {
  for (const [name, text, count] of [["empty", "", 0], ["lone", "solo\n", 1]]) {
    const graph = join(work, `${name}.txt`);
    writeFileSync(graph, text);
    const opened = await open(draw(graph, `${name}.html`));
    try {
      assert.equal(await opened.page.evaluate(() => window.yelmoraViewer.renderedNodes()), count);
      assertQuiet(opened);
    } finally {
      await opened.page.close();
    }
  }
});
