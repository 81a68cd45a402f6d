// Bundles the viewer into dist/yelmora-viewer.js: one minified script, with
// the licence of every package it holds in its header.
import { build } from "esbuild";
import { readFileSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const result = await build({
  entryPoints: [join(here, "src/main.js")],
  bundle: true,
  minify: true,
  format: "iife",
  target: ["es2020"],
  legalComments: "none",
  metafile: true,
  write: false,
  logLevel: "warning",
});

// The packages whose code is in the bundle, each with its licence text.
const packages = new Map();
for (const input of Object.keys(result.metafile.inputs)) {
  const match = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
  if (match) packages.set(match[1], join(here, "node_modules", match[1]));
}
let header = "/*! yelmora viewer. It bundles the following packages, under their licences:\n";
for (const [name, folder] of [...packages].sort()) {
  const manifest = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
  const file = ["LICENSE", "LICENSE.txt", "LICENSE.md", "license"].map((f) => join(folder, f)).find(existsSync);
  if (!file) throw new Error(`${name}: no licence file to keep in the bundle`);
  const text = readFileSync(file, "utf8").trim().replaceAll("*/", "* /");
  header += `\n${name} ${manifest.version} (${manifest.license})\n\n${text}\n`;
}
header += "*/\n";

const code = header + result.outputFiles[0].text;
// The script goes inline in a script element, which "</script" would close.
if (/<\/script/i.test(code)) throw new Error("the bundle contains </script");
writeFileSync(join(here, "dist/yelmora-viewer.js"), code);
console.log(`dist/yelmora-viewer.js: ${code.length} bytes, ${packages.size} packages`);
