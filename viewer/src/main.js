// The page of `yelmora draw ... -o PAGE.html`: draws the graph that the
// command laid out, with the colours it chose, and lets the reader hover,
// filter and search it. The page's data is the JSON in #yelmora-data; this
// script computes no layout and loads nothing.
import Graph from "graphology";
import Sigma from "sigma";
import { NodeSquareProgram } from "@sigma/node-square";
import { createNodeBorderProgram } from "@sigma/node-border";

import { STYLE } from "./style.js";

// Legend entries: the eight colours each for one class, then one grey entry
// for every other class, as in the static picture.
const COLOURED = 8;
// Up to here nodes show their labels without hovering, as in the picture.
const LABELLED_NODES = 200;

const data = JSON.parse(document.getElementById("yelmora-data").textContent);
const classes = data.classes;
const groupOf = (cls) => Math.min(cls, COLOURED);

function element(tag, attributes = {}, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
  for (const c of children) e.append(c);
  return e;
}

function partName(cls) {
  const core = classes.core[cls];
  return core === 1 ? "core" : core === 0 ? "forest" : "";
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

// The graph as drawn: graph nodes, or class nodes in the quotient.
function buildGraph() {
  const graph = new Graph({ type: "undirected", multi: true, allowSelfLoops: true });
  const n = data.nodes.label.length;
  for (let i = 0; i < n; ++i) {
    const cls = data.nodes.cls[i];
    graph.addNode(data.quotient ? `c${cls}` : `v${i}`, nodeAttributes(cls, {
      label: data.nodes.label[i],
      x: data.nodes.x[i],
      y: data.nodes.y[i],
      size: data.nodes.width[i] / 2,
    }));
  }
  const keys = graph.nodes();
  const e = data.edges;
  for (let k = 0; k < e.length; k += 2) graph.addEdge(keys[e[k]], keys[e[k + 1]]);
  return graph;
}

function nodeAttributes(cls, place) {
  const core = classes.core[cls];
  const square = data.split && core !== 1 && !(data.quotient && core === -1);
  return {
    ...place,
    cls,
    color: classes.colour[cls],
    type: square ? "square" : "circle",
    borderSize: core === 1 ? 0.16 : 0.06,
  };
}

const style = element("style");
style.textContent = STYLE;
document.head.append(style);

const stage = element("div", { id: "stage" });
const tooltip = element("div", { id: "tooltip", role: "status", hidden: "" });
const panel = element("aside", { id: "panel" });
document.body.append(stage, panel, tooltip);

const graph = buildGraph();
const hiddenGroups = new Set();
let part = "both";
let highlighted = null;
const expanded = new Map(); // class -> its piece's node keys

function shownByFilters(cls) {
  if (hiddenGroups.has(groupOf(cls))) return false;
  if (part === "both") return true;
  return partName(cls) === part;
}

const renderer = new Sigma(graph, stage, {
  itemSizesReference: "positions",
  zoomToSizeRatioFunction: (ratio) => ratio,
  defaultNodeType: "circle",
  defaultEdgeColor: "#777777",
  nodeProgramClasses: {
    circle: createNodeBorderProgram({
      borders: [
        { size: { attribute: "borderSize", defaultValue: 0.08 }, color: { value: "#000000" } },
        { size: { fill: true }, color: { attribute: "color" } },
      ],
    }),
    square: NodeSquareProgram,
  },
  labelFont: "Helvetica, Arial, sans-serif",
  labelRenderedSizeThreshold: data.nodes.label.length <= LABELLED_NODES ? 0 : Infinity,
  nodeReducer: (key, attributes) => {
    const shown = shownByFilters(attributes.cls) && !(data.quotient && expanded.has(attributes.cls)
      && key.startsWith("c"));
    return {
      ...attributes,
      hidden: !shown,
      highlighted: key === highlighted,
    };
  },
});

// The panel: title, search, the core/forest toggle, the legend.
const title = element("h1", {}, data.measure);
const summary = element("p", { class: "note" },
  `${plural(data.graphNodes, "node")}, ${plural(data.graphEdges, "edge")}` +
  (data.quotient ? "; drawn as one node per class, area growing with size (click a class to open it)" : ""));
const search = element("input", { id: "search", type: "search", placeholder: "Find a node by label",
  "aria-label": "Find a node by label", autocomplete: "off" });
const searchMessage = element("p", { class: "note", id: "search-message" });
const searchForm = element("form", { id: "search-form" }, search, searchMessage);
panel.append(title, summary, searchForm);

if (data.split) {
  const select = element("select", { id: "part", "aria-label": "Show core, forest or both" },
    element("option", { value: "both" }, "core and forest"),
    element("option", { value: "core" }, "core only"),
    element("option", { value: "forest" }, "forest only"));
  select.addEventListener("change", () => { part = select.value; renderer.refresh(); });
  panel.append(element("label", { class: "row" }, "Show ", select));
}

const legend = element("ul", { id: "legend" });
const colouredCount = Math.min(COLOURED, classes.value.length);
function legendEntry(group, text, colour, square) {
  const swatch = element("span", { class: square ? "swatch square" : "swatch" });
  swatch.style.background = colour;
  const button = element("button", { type: "button", "data-group": String(group),
    "aria-pressed": "true", title: "Click to hide or show; shift-click to show only this" },
    swatch, text);
  button.addEventListener("click", (event) => {
    if (event.shiftKey) {
      for (const b of legend.querySelectorAll("button")) hiddenGroups.add(Number(b.dataset.group));
      hiddenGroups.delete(group);
    } else if (hiddenGroups.has(group)) {
      hiddenGroups.delete(group);
    } else {
      hiddenGroups.add(group);
    }
    for (const b of legend.querySelectorAll("button"))
      b.setAttribute("aria-pressed", String(!hiddenGroups.has(Number(b.dataset.group))));
    renderer.refresh();
  });
  return element("li", {}, button);
}
for (let c = 0; c < colouredCount; ++c) {
  const p = partName(c);
  legend.append(legendEntry(c, `value ${classes.value[c]}: ${plural(classes.size[c], "node")}` +
    (p ? `, ${p}` : ""), classes.colour[c], data.split && p !== "core"));
}
if (classes.value.length > COLOURED) {
  let rest = 0;
  for (let c = COLOURED; c < classes.value.length; ++c) rest += classes.size[c];
  const others = classes.value.length - COLOURED - (classes.value.at(-1) === "others" && data.quotient ? 1 : 0);
  const text = data.quotient && classes.value.at(-1) === "others"
    ? `the other classes: ${plural(rest, "node")}` : `${others} other classes: ${plural(rest, "node")}`;
  legend.append(legendEntry(COLOURED, text, classes.colour[COLOURED], false));
}
panel.append(legend);
if (data.split) panel.append(element("p", { class: "note" }, "circles: core, boxes: forest"));

// Hovering: the node's label, value, part and class size.
function describe(key) {
  const a = graph.getNodeAttributes(key);
  const cls = a.cls;
  const p = partName(cls);
  const lines = [];
  if (data.quotient && key.startsWith("c")) {
    lines.push(classes.value[cls] === "others" ? "the merged small classes" : `value ${classes.value[cls]}`);
  } else {
    lines.push(a.label, `value ${classes.value[cls]}`);
  }
  if (p) lines.push(p);
  lines.push(`class of ${plural(classes.size[cls], "node")}`);
  return lines;
}

renderer.on("enterNode", ({ node, event }) => {
  tooltip.replaceChildren(...describe(node).map((line) => element("div", {}, line)));
  tooltip.dataset.node = node;
  tooltip.hidden = false;
  tooltip.style.left = `${event.x + 14}px`;
  tooltip.style.top = `${event.y + 14}px`;
});
renderer.on("leaveNode", () => { tooltip.hidden = true; delete tooltip.dataset.node; });

// The quotient: a click opens a small class's own nodes in its place, and a
// click on one of them closes it again.
const pieces = new Map((data.pieces || []).map((p) => [p.cls, p]));
function openClass(cls) {
  const piece = pieces.get(cls);
  const hub = graph.getNodeAttributes(`c${cls}`);
  let extent = 1;
  for (let i = 0; i < piece.x.length; ++i) extent = Math.max(extent, Math.abs(piece.x[i]), Math.abs(piece.y[i]));
  const scale = Math.max(hub.size * 1.5, 20) / extent;
  const keys = piece.label.map((label, i) => {
    const key = `p${cls}.${i}`;
    graph.addNode(key, nodeAttributes(cls, { label, x: hub.x + piece.x[i] * scale,
      y: hub.y + piece.y[i] * scale, size: Math.max(1, 4.32 * Math.min(scale, 1)) }));
    return key;
  });
  for (let k = 0; k < piece.edges.length; k += 2) graph.addEdge(keys[piece.edges[k]], keys[piece.edges[k + 1]]);
  expanded.set(cls, keys);
}
function closeClass(cls) {
  for (const key of expanded.get(cls)) graph.dropNode(key);
  expanded.delete(cls);
}
renderer.on("clickNode", ({ node }) => {
  if (!data.quotient) return;
  const cls = graph.getNodeAttribute(node, "cls");
  if (node.startsWith("c") && pieces.has(cls)) openClass(cls);
  else if (expanded.has(cls)) closeClass(cls);
  tooltip.hidden = true;
  renderer.refresh();
});

// Search: the exact label, else the same letters in any case, else the
// first label that contains the text.
function findNode(text) {
  const wanted = text.trim();
  if (!wanted) return null;
  const lower = wanted.toLowerCase();
  const candidates = [];
  graph.forEachNode((key, a) => candidates.push([key, a.label]));
  for (const p of pieces.values())
    if (!expanded.has(p.cls)) p.label.forEach((label, i) => candidates.push([`p${p.cls}.${i}`, label]));
  return (candidates.find(([, l]) => l === wanted) ||
    candidates.find(([, l]) => l.toLowerCase() === lower) ||
    candidates.find(([, l]) => l.toLowerCase().includes(lower)) || [null])[0];
}

async function centreOn(key) {
  if (!graph.hasNode(key)) {
    const cls = Number(key.slice(1, key.indexOf(".")));
    openClass(cls);
    renderer.refresh();
  }
  highlighted = key;
  const cls = graph.getNodeAttribute(key, "cls");
  hiddenGroups.delete(groupOf(cls));
  legend.querySelector(`[data-group="${groupOf(cls)}"]`)?.setAttribute("aria-pressed", "true");
  renderer.refresh();
  const d = renderer.getNodeDisplayData(key);
  const camera = renderer.getCamera();
  await camera.animate({ x: d.x, y: d.y, ratio: Math.min(camera.ratio, 0.5) }, { duration: 300 });
  // Another move of the camera may have cut the animation short: end it on
  // the node all the same.
  const end = renderer.getNodeDisplayData(key);
  camera.setState({ x: end.x, y: end.y });
}

searchForm.addEventListener("submit", async (event) => {
  event.preventDefault();
  const key = findNode(search.value);
  searchMessage.textContent = key === null ? `no node is labelled "${search.value}"` : "";
  if (key !== null) {
    await centreOn(key);
    searchMessage.textContent = `found ${graph.getNodeAttribute(key, "label")}`;
  }
});

// For the page's tests and benchmark: what the renderer holds, and when the
// first frame was on screen.
window.yelmoraViewer = {
  renderer,
  graph,
  data,
  shownNodes: () => graph.filterNodes((key) => !renderer.getNodeDisplayData(key)?.hidden),
  renderedNodes: () => Object.keys(renderer.nodeDataCache).length,
  // Where the node is on screen for the camera as it is now, not as it was
  // at the last frame drawn.
  viewportOf: (key) => renderer.framedGraphToViewport(renderer.getNodeDisplayData(key),
    { cameraState: renderer.getCamera().getState() }),
  firstFrame: null,
};
requestAnimationFrame(() => requestAnimationFrame(() => {
  window.yelmoraViewer.firstFrame = performance.now();
}));
