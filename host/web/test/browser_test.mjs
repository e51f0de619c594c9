// The web page in Debian's chromium, driven headless: headless scripts of
// the editor replayed as DOM input, the canvas compared pixel for pixel
// with the native headless runner's screenshots of the same scripts, a
// song saved in the page read back after a reload (the same bytes the
// native editor saves), a song left unsaved kept and told of after a
// reload, and the sound of Play at the note's pitch.
//
// Usage: node browser_test.mjs TAVRI WEB_FOLDER SOURCE_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const [tavri, webFolder, sourceDir] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tavri-web-test-"));
let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
  if (!ok) failures++;
}

// ---- the scripts ----

// Two quarter notes (C4 in column 0, E4 in column 1) and a third in column 2.
const notes = "wait 100\nclick 60 103\nclick 84 95\nclick 108 79\nwait 300\n";
const quit = "click 590 8\nwait 100\nclick 300 300\nwait 100\n";
const screenCases = [
  { what: "the empty editor, 16 colours", letters: [], script: "wait 1500\nscreenshot a.png\n" + quit },
  { what: "the empty editor, letter n", letters: ["n"], script: "wait 1500\nscreenshot a.png\n" + quit },
  { what: "the empty editor, letter c", letters: ["c"], script: "wait 1500\nscreenshot a.png\n" + quit },
  { what: "a song written by clicks", letters: [], script: notes + "screenshot a.png\n" + quit },
  {
    // Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z: the third note taken back, made
    // again, taken back and made again, then the second and third taken back.
    what: "undo and redo by the keys", letters: [],
    script: notes + "key 0x1A\nwait 200\nkey 0x19\nwait 200\nkey 0x1A\nwait 200\nkey CTRL-SHIFT-Z\n" +
      "wait 200\nkey 0x1A 0x1A\nwait 300\nscreenshot a.png\n" + quit,
  },
  {
    what: "the file list of the load command", letters: [],
    script: notes + "click 490 8\nwait 400\nscreenshot a.png\nclick 300 300 right\nwait 200\n" + quit,
  },
];
// The notes saved over the first song of the save command's list,
// ELISE.SDT, confirmed with the left button.
const saveScript = notes + "click 520 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 800\n";
// Two notes and ESC: the editor ends with the song unsaved.
const twoNotes = "wait 100\nclick 60 103\nclick 84 95\nwait 300\n";
const leaveUnsaved = twoNotes + "key ESC\nwait 300\n";
const playScript = "wait 100\nclick 60 103\nclick 84 95\nclick 440 8\nwait 200\nclick 320 300\nwait 1500\n";

function parseScript(text) {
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

// ---- the native runner ----

function songsFolder(name) {
  const folder = path.join(work, name);
  fs.mkdirSync(folder);
  fs.copyFileSync(path.join(sourceDir, "data", "新規.SDT"), path.join(folder, "新規.SDT"));
  for (const f of fs.readdirSync(path.join(sourceDir, "data", "songs"))) {
    fs.copyFileSync(path.join(sourceDir, "data", "songs", f), path.join(folder, f));
  }
  return folder;
}

function runNative(name, letters, script, extra = [], env = {}) {
  const folder = songsFolder(name);
  fs.writeFileSync(path.join(folder, "script.txt"), script.replaceAll("CTRL-SHIFT-Z", "0x19"));
  execFileSync(tavri, [...letters, "--headless", "--script=script.txt",
    "--data-dir=" + path.join(sourceDir, "data"), ...extra],
    { cwd: folder, stdio: "inherit", env: { ...process.env, ...env } });
  return folder;
}

// ---- PNG reading (8-bit RGB or RGBA, or palette indices of 1 to 8 bits,
// as the runner writes) ----

function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, depth = 8, type = 2, palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const chunk = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (chunk === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
    } else if (chunk === "PLTE") palette = body;
    else if (chunk === "IDAT") idat.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const channels = type === 6 ? 4 : type === 3 ? 1 : 3;
  const stride = Math.ceil((width * channels * depth) / 8);
  const step = Math.max(1, (channels * depth) >> 3);  // bytes to the same byte of the pixel before
  const out = Buffer.alloc(width * height * 3);
  const prev = Buffer.alloc(stride);
  const row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    raw.copy(row, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= step ? row[i - step] : 0, b = prev[i], c = i >= step ? prev[i - step] : 0;
      let v = row[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 0xff;
    }
    row.copy(prev);
    for (let x = 0; x < width; x++) {
      for (let k = 0; k < 3; k++) {
        let v;
        if (type === 3) {
          const bit = x * depth;
          const index = (row[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
          v = palette[index * 3 + k];
        } else v = row[x * channels + k];
        out[(y * width + x) * 3 + k] = v;
      }
    }
  }
  return { width, height, rgb: out };
}

// ---- the page ----

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
const server = http.createServer((req, res) => {
  const name = path.normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
  const file = path.join(webFolder, name === "/" ? "index.html" : name);
  if (!file.startsWith(path.resolve(webFolder)) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + path.join(work, "profile")];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const keyNames = { ESC: "Escape", RETURN: "Enter", UP: "ArrowUp", DOWN: "ArrowDown", LEFT: "ArrowLeft", RIGHT: "ArrowRight", BS: "Backspace" };
// The control bytes of undo and redo as the keys held with Ctrl that send
// them; CTRL-SHIFT-Z is redo's other key (0x19 in the native run).
const controlKeys = { "0x1A": ["KeyZ"], "0x19": ["KeyY"], "CTRL-SHIFT-Z": ["Shift", "KeyZ"] };
async function pressKey(page, name) {
  const held = controlKeys[name];
  if (!held) return page.keyboard.press(keyNames[name] || name);
  const last = held[held.length - 1], modifiers = ["Control", ...held.slice(0, -1)];
  for (const k of modifiers) await page.keyboard.down(k);
  await page.keyboard.press(last);
  for (const k of modifiers.reverse()) await page.keyboard.up(k);
}

async function openPage(letters) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  await page.goto(base + (letters.length ? "?letters=" + letters.join("+") : ""));
  await page.waitForFunction(() => window.tavri && window.tavri.started && window.tavri.frames > 0, { timeout: 20000 });
  return page;
}

async function canvasPixels(page) {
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

// Replays the steps; at each screenshot, the canvas against the native one
// (given a moment to show the last frame).
async function replay(page, steps, nativeFolder, label) {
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

try {
  for (const c of screenCases) {
    const folder = runNative("native-" + screenCases.indexOf(c), c.letters, c.script);
    const page = await openPage(c.letters);
    await replay(page, parseScript(c.script), folder, c.what);
    await page.close();
  }

  // Saved in the page, still there after a reload, the bytes the native editor saves.
  {
    const folder = runNative("native-save", [], saveScript + quit);
    const want = fs.readFileSync(path.join(folder, "ELISE.SDT"));
    const demo = fs.readFileSync(path.join(sourceDir, "data", "songs", "ELISE.SDT"));
    check(!want.equals(demo), "the native editor saved the notes over ELISE.SDT");
    const page = await openPage([]);
    await replay(page, parseScript(saveScript), null, "save");
    await page.reload();
    await page.waitForFunction(() => window.tavri && window.tavri.started, { timeout: 20000 });
    const got = await page.evaluate(() => {
      const b = TavriSongs.bytes("ELISE.SDT");
      return b ? String.fromCharCode(...b) : null;
    });
    check(got !== null, "a song saved in the page is in storage after a reload");
    check(got !== null && Buffer.from(got, "latin1").equals(want), "it holds the bytes the native editor saves");
    const names = await page.evaluate(() => TavriSongs.names());
    check(names.includes("新規.SDT") && names.includes("ELISE.SDT"), "storage was filled with 新規.SDT and the demo songs: " + names.join(" "));
    await page.close();
  }

  // Two notes left unsaved by ESC: kept, and told of at the next load with
  // the bytes the native editor saves for the same clicks; a run that ends
  // with nothing unsaved keeps nothing.
  {
    const saved = runNative("native-save-two", [], twoNotes + "click 520 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 800\n" + quit);
    const want = fs.readFileSync(path.join(saved, "ELISE.SDT"));
    const state = path.join(work, "state");
    runNative("native-unsaved", [], leaveUnsaved, ["--recovery=on"], { XDG_STATE_HOME: state });
    const nativeKept = fs.readdirSync(path.join(state, "tavri", "recovered")).filter((f) => f.endsWith(".SDT"));
    check(nativeKept.length === 1 && fs.readFileSync(path.join(state, "tavri", "recovered", nativeKept[0])).equals(want),
      "the native editor keeps the unsaved song with the bytes it saves");

    const endAndReload = async (page, script) => {
      await replay(page, parseScript(script), null, "recovery");
      await page.waitForFunction(() => window.tavri.ended !== null && window.tavri.stored, { timeout: 10000 });
      await page.reload();
      await page.waitForFunction(() => window.tavri && window.tavri.started, { timeout: 20000 });
    };
    const told = (page) => page.evaluate(() => ({
      kept: window.tavri.recovered.map((k) => ({ ...k, bytes: String.fromCharCode(...k.bytes) })),
      line: document.getElementById("recovered").hidden ? "" : document.getElementById("recovered").textContent,
      stored: TavriRecovered.names(),
    }));

    const page = await openPage([]);  // earlier runs' kept songs are told of here, once
    await endAndReload(page, leaveUnsaved);
    let t = await told(page);
    check(t.kept.length === 1, `one kept song is told of after the reload (${t.kept.map((k) => k.file).join(" ")})`);
    const k = t.kept[0] || { bytes: "", song: "-", time: "-" };
    check(Buffer.from(k.bytes, "latin1").equals(want), "the kept song holds the bytes the native editor saves");
    check(/^\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_.+\.SDT$/.test(k.file || "") && t.line.includes(k.song) && t.line.includes(k.time),
      `the page names the song and the moment: ${t.line}`);
    check(nativeKept.length === 1 && k.file && nativeKept[0].slice(20) === k.file.slice(20),
      `the page names it as the native editor does (${nativeKept[0]}, ${k.file})`);
    check(!(await page.evaluate(() => TavriSongs.names())).some((n) => /^\d{4}-/.test(n)), "the songs folder holds no kept song");

    // Add to the songs: a song of its name is there already (新規.SDT's
    // bytes); not replaced, the kept song added under the name given instead.
    const dialogs = [];
    const answer = async (d) => {
      dialogs.push(d.type());
      if (d.type() === "prompt") await d.accept("KEPT.SDT");
      else await d.dismiss();
    };
    page.on("dialog", answer);
    const seed = await page.evaluate(async (name) => {
      await TavriSongs.addBytes(FS, "/songs", name, TavriSongs.bytes("新規.SDT"));
      return String.fromCharCode(...TavriSongs.bytes(name));
    }, k.song + ".SDT");
    await page.evaluate(() => [...document.querySelectorAll("#recovered button")].find((b) => b.textContent === "Add to the songs").click());
    await page.waitForFunction(() => TavriSongs.bytes("KEPT.SDT") !== undefined, { timeout: 5000 }).catch(() => {});
    const added = await page.evaluate((name) => {
      const b = TavriSongs.bytes("KEPT.SDT");
      return { kept: b ? String.fromCharCode(...b) : null, seed: String.fromCharCode(...TavriSongs.bytes(name)) };
    }, k.song + ".SDT");
    page.off("dialog", answer);
    check(dialogs.join(",") === "confirm,prompt" && added.seed === seed,
      `a song of the kept song's name is not replaced unasked (${dialogs.join(",")})`);
    check(added.kept !== null && Buffer.from(added.kept, "latin1").equals(want), "added under the name given, with the kept bytes");

    // Told once: ended at once with nothing unsaved, the next load tells of nothing.
    const before = t.stored;
    await endAndReload(page, "wait 300\nkey ESC\nwait 300\n");
    t = await told(page);
    check(t.kept.length === 0 && t.line === "", `nothing is told after a run with nothing unsaved (${t.line})`);
    check(t.stored.join(" ") === before.join(" "), "and nothing more is kept: " + t.stored.join(" "));
    await page.close();
  }

  // A keyboard on the page's Web MIDI input (the browser's MIDI access
  // stood in for, since the machine has no MIDI device): the notes it
  // plays are saved as the native runner saves its midi-in lines, and each
  // key is heard.
  {
    const keys = "wait 100\nmidi-in 90 3C 64\nwait 50\nmidi-in 80 3C 00\nwait 50\n" +
      "midi-in 90 40 64\nwait 20\nmidi-in 90 43 64\nwait 50\nmidi-in 80 40 00\nwait 20\n" +
      "midi-in 80 43 00\nwait 50\nmidi-in 90 46 64\nwait 50\nmidi-in 80 46 00\nwait 300\n";
    const save = "click 520 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 800\n";
    const folder = runNative("native-keys", [], keys + save + quit);
    const want = fs.readFileSync(path.join(folder, "ELISE.SDT"));
    check(want.toString("latin1").startsWith(" 120   0   0\r\n    5  e    0  0") &&
      want.toString("latin1").includes("    5  c    5  a    0  0"),
      "the native runner's midi-in lines entered the keys (C4; E4 and G4 together)");
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    page.on("pageerror", (e) => console.log("page error: " + e.message));
    await page.evaluateOnNewDocument(() => {
      localStorage.setItem("tavri.midiIn", "test-keyboard");
      const input = { id: "test-keyboard", name: "Test keyboard", onmidimessage: null };
      window.testKeyboard = input;
      navigator.requestMIDIAccess = async () => ({ inputs: new Map([[input.id, input]]), outputs: new Map() });
    });
    await page.goto(base);
    await page.waitForFunction(() => window.tavri && window.tavri.started && window.tavri.frames > 0, { timeout: 20000 });
    const offered = await page.evaluate(() => document.getElementById("midi-in").value);
    check(offered === "test-keyboard", `the page chose the keyboard it was offered (${offered})`);
    await page.evaluate(() => { window.tavri.soundTap = []; });
    await replay(page, parseScript(keys), null, "keys");
    const peak = await page.evaluate(() => {
      let m = 0;
      for (const b of window.tavri.soundTap) for (const v of b) m = Math.max(m, Math.abs(v));
      return m;
    });
    check(peak > 0.01, `the keys are heard while held (peak ${peak.toFixed(3)})`);
    await replay(page, parseScript(save), null, "keys");
    const got = await page.evaluate(() => {
      const b = TavriSongs.bytes("ELISE.SDT");
      return b ? String.fromCharCode(...b) : null;
    });
    check(got !== null && Buffer.from(got, "latin1").equals(want),
      "the keyed song saved in the page holds the bytes the native editor saves for the same keys");
    await page.close();
  }

  // Play: the sound handed to Web Audio is not silent, at C4's pitch.
  {
    const page = await openPage([]);
    await page.evaluate(() => { window.tavri.soundTap = []; });
    await replay(page, parseScript(playScript), null, "play");
    const left = await page.evaluate(() => {
      const out = [];
      for (const b of window.tavri.soundTap) for (let i = 0; i < b.length; i += 2) out.push(b[i]);
      return out;
    });
    const peak = left.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    check(peak > 0.01, `Play gives sound (peak ${peak.toFixed(3)})`);
    // Tenths of a second: the first and the last that sound hold the two
    // notes, C4 and E4; the period of each by autocorrelation.
    const block = 4800;
    const energy = [];
    for (let s = 0; s + block <= left.length; s += block) {
      let e = 0;
      for (let i = s; i < s + block; i++) e += left[i] * left[i];
      energy.push(e);
    }
    const loudest = Math.max(...energy);
    const sounding = energy.map((e, i) => (e > loudest / 4 ? i : -1)).filter((i) => i >= 0);
    const pitch = (b) => {
      let bestLag = 0, bestCorrelation = -Infinity;
      for (let lag = 48; lag <= 480; lag++) {  // 100 .. 1000 Hz
        let c = 0;
        for (let i = b * block; i < (b + 1) * block - lag; i++) c += left[i] * left[i + lag];
        if (c > bestCorrelation) { bestCorrelation = c; bestLag = lag; }
      }
      return 48000 / bestLag;
    };
    const first = sounding.length ? pitch(sounding[0] + 1) : 0;
    const last = sounding.length ? pitch(sounding[sounding.length - 1]) : 0;
    check(Math.abs(first / 261.63 - 1) < 0.02, `the first note sounds at C4's 261.6 Hz (${first.toFixed(1)} Hz)`);
    check(Math.abs(last / 329.63 - 1) < 0.02, `the second at E4's 329.6 Hz (${last.toFixed(1)} Hz)`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
if (failures) {
  console.log(`${failures} checks failed; pictures of the canvas are in ${work}`);
  process.exit(1);
}
fs.rmSync(work, { recursive: true, force: true });
