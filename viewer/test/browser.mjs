// The browser the page tests and the benchmark drive: CHROMIUM if set, else
// the first chromium on PATH; never a browser downloaded for the purpose.
import { accessSync, constants } from "node:fs";
import { delimiter, join } from "node:path";

export function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      try {
        accessSync(join(dir, name), constants.X_OK);
        return join(dir, name);
      } catch {
        // not here
      }
    }
  }
  throw new Error("no chromium on PATH: install Debian's chromium, or set CHROMIUM");
}

// Headless, without the background traffic a closed network refuses; the
// sandbox stays on except as root, where Chromium will not start with it.
export function launchOptions(executablePath) {
  return {
    executablePath,
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  };
}
