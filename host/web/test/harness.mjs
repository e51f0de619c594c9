// What the browser test's parts share: a folder of its own, the checks,
// the native runner, the site's server (which can be stopped and started
// again on its port), Chromium, and pages of the site driven as headless
// scripts would drive the editor.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { chromiumArgs, chromiumPath } from "./chromium.mjs";
import { readPng } from "./png.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));

export const work = fs.mkdtempSync(path.join(os.tmpdir(), "tavri-web-test-"));
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
export function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
  return ok;
}
export const failed = () => failures;

// ---- headless scripts ----

export function parseScript(text) {
  const steps = [];
  for (const raw of text.split("\n")) {
    const line = raw.replace(/#.*/, "").trim();
    if (!line) continue;
    const [command, ...args] = line.split(/\s+/);
    if (command === "click") {
      const button = args[2] || "left";
      steps.push({ command: "move", x: +args[0], y: +args[1] }, { command: "down", button },
                 { command: "wait", ms: 50 }, { command: "up", button }, { command: "wait", ms: 50 });
    } else if (command === "move") steps.push({ command, x: +args[0], y: +args[1] });
    else if (command === "down" || command === "up") steps.push({ command, button: args[0] });
    else if (command === "wait") steps.push({ command, ms: +args[0] });
    else if (command === "key") steps.push({ command, keys: args });
    else if (command === "type") steps.push({ command, text: line.slice(5) });
    else if (command === "screenshot") steps.push({ command, file: args[0] });
    else if (command === "midi-in") steps.push({ command, bytes: args.map((h) => parseInt(h, 16)) });
  }
  return steps;
}

// ---- the native runner and tools ----

export class Native {
  constructor(build, sourceDir) {
    this.tavri = path.join(build, "host", "tavri");
    this.exportTool = path.join(build, "tools", "export", "tavri-export");
    this.sourceDir = sourceDir;
    this.data = path.join(sourceDir, "data");
  }

  // A songs folder as the page fills the browser's storage the first time.
  songsFolder(name) {
    const folder = path.join(work, name);
    fs.mkdirSync(folder);
    fs.copyFileSync(path.join(this.data, "新規.SDT"), path.join(folder, "新規.SDT"));
    for (const f of fs.readdirSync(path.join(this.data, "songs"))) {
      fs.copyFileSync(path.join(this.data, "songs", f), path.join(folder, f));
    }
    return folder;
  }

  // The editor headless on the script, in a songs folder of its own.
  run(name, letters, script, extra = [], env = {}) {
    const folder = this.songsFolder(name);
    fs.writeFileSync(path.join(folder, "script.txt"), script.replaceAll("CTRL-SHIFT-Z", "0x19"));
    execFileSync(this.tavri, [...letters, "--headless", "--script=script.txt", "--data-dir=" + this.data, ...extra],
      { cwd: folder, stdio: ["ignore", "ignore", "inherit"], env: { ...process.env, ...env } });
    return folder;
  }

  exportSong(command, song, output) {
    execFileSync(this.exportTool, [command, song, output, "--data-dir=" + this.data], { stdio: ["ignore", "ignore", "inherit"] });
    return fs.readFileSync(output);
  }
}

// ---- the site's server ----

const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png",
};

// The site's files, and the canvas page the editor is measured against
// (canvas.html of this folder).
export class SiteServer {
  constructor(site) {
    this.site = path.resolve(site);
    this.sockets = new Set();
    this.port = 0;
  }

  file(url) {
    const name = decodeURIComponent(new URL(url, "http://x").pathname);
    if (name === "/canvas.html") return path.join(here, "canvas.html");
    const file = path.join(this.site, path.normalize(name === "/" ? "/index.html" : name));
    return file.startsWith(this.site + path.sep) ? file : null;
  }

  async start() {
    this.server = http.createServer((req, res) => {
      const file = this.file(req.url);
      if (!file || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      fs.createReadStream(file).pipe(res);
    });
    this.server.on("connection", (s) => {
      this.sockets.add(s);
      s.on("close", () => this.sockets.delete(s));
    });
    await new Promise((resolve) => this.server.listen(this.port, "127.0.0.1", resolve));
    this.port = this.server.address().port;
    this.base = `http://127.0.0.1:${this.port}/`;
  }

  // Stopped: nothing answers on the port.
  async stop() {
    for (const s of this.sockets) s.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

// ---- Chromium and the pages ----

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: chromiumPath(), headless: true,
    args: chromiumArgs(["--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + path.join(work, "profile")]),
  });
}

const keyNames = { ESC: "Escape", RETURN: "Enter", UP: "ArrowUp", DOWN: "ArrowDown", LEFT: "ArrowLeft", RIGHT: "ArrowRight", BS: "Backspace",
  SPACE: "Space", PAGEDOWN: "PageDown", PAGEUP: "PageUp", HOME: "Home", END: "End" };
// The control bytes of undo and redo as the keys held with Ctrl that send
// them; CTRL-SHIFT-Z is redo's other key (0x19 in the native run).
const controlKeys = { "0x1A": ["KeyZ"], "0x19": ["KeyY"], "CTRL-SHIFT-Z": ["Shift", "KeyZ"],
  "CTRL+S": ["KeyS"], "CTRL+O": ["KeyO"], "SHIFT+SPACE": ["Shift", "Space"] };
async function pressKey(page, name) {
  const held = controlKeys[name];
  if (!held) return page.keyboard.press(keyNames[name] || name);
  const last = held[held.length - 1];
  const modifiers = name.startsWith("SHIFT+") ? held.slice(0, -1) : ["Control", ...held.slice(0, -1)];
  for (const k of modifiers) await page.keyboard.down(k);
  await page.keyboard.press(last);
  for (const k of modifiers.reverse()) await page.keyboard.up(k);
}

// The page with option letters and choices of the page's own (follow,
// lang: as in its address).
export async function openPage(browser, base, letters = [], choices = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  const query = new URLSearchParams(choices);
  if (letters.length) query.set("letters", letters.join(" "));
  const search = query.toString();
  await page.goto(base + (search ? "?" + search : ""));
  await startedAndLoaded(page);
  return page;
}

export async function startedAndLoaded(page) {
  await page.waitForFunction(() => window.tavri && window.tavri.started && window.tavri.frames > 0 &&
    window.tavri.songsLoaded, { timeout: 20000 });
}

export async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById("screen");
    const d = c.getContext("2d").getImageData(0, 0, 640, 400).data;
    let s = "";
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return s;
  });
  return Buffer.from(data, "latin1");
}

function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 3) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  return n;
}

// Replays the steps as real input; at each screenshot, the canvas against
// the native one (given a moment to show the last frame).
export async function replay(page, steps, nativeFolder, label) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { left: r.left, top: r.top, sx: r.width / 640, sy: r.height / 400 };
  });
  const at = (x, y) => [rect.left + (x + 0.5) * rect.sx, rect.top + (y + 0.5) * rect.sy];
  for (const s of steps) {
    if (s.command === "move") await page.mouse.move(...at(s.x, s.y));
    else if (s.command === "down") await page.mouse.down({ button: s.button });
    else if (s.command === "up") await page.mouse.up({ button: s.button });
    else if (s.command === "wait") await sleep(s.ms);
    else if (s.command === "key") for (const k of s.keys) await pressKey(page, k);
    else if (s.command === "type") await page.keyboard.type(s.text);
    else if (s.command === "midi-in") {
      await page.evaluate((bytes) => window.testKeyboard.onmidimessage({ data: new Uint8Array(bytes) }), s.bytes);
    }
    else if (s.command === "screenshot" && nativeFolder) {
      const want = readPng(path.join(nativeFolder, s.file)).rgb;
      let got = await canvasPixels(page);
      for (let tries = 0; tries < 10 && differing(got, want) > 0; tries++) {
        await sleep(100);
        got = await canvasPixels(page);
      }
      const n = differing(got, want);
      if (n > 0) fs.writeFileSync(path.join(work, label.replace(/\W+/g, "-") + ".rgb"), got);
      check(n === 0, `${label}: the canvas shows the native screenshot (${n} pixels differ)`);
    }
  }
}
