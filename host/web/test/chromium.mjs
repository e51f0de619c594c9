// Where the browser test and the page benches find Chromium, and how they
// start it: the CHROMIUM environment variable, else `chromium` (or
// `chromium-browser`) on PATH; headless, without the sandbox only when
// running as root (Chromium refuses to start a sandbox there).
import fs from "node:fs";
import path from "node:path";

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const candidate = path.join(dir || ".", name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        if (fs.statSync(candidate).isFile()) return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error("no chromium on PATH: install it (scripts/install-deps.sh) or name it in CHROMIUM");
}

export function chromiumArgs(extra = []) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", ...extra];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return args;
}
