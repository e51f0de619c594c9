// The web page in headless Chromium: headless scripts of the editor
// replayed as DOM input, the canvas compared pixel for pixel with the
// native headless runner's screenshots of the same scripts; a song saved
// in the page read back after a reload (the bytes the native editor saves);
// a song left unsaved kept and told of after a reload; the sound of Play at
// the note's pitch; a song loaded from a dropped disk image, saved into it
// and the image downloaded; each export's bytes against tavri-export's;
// the controls reachable by keyboard and the canvas named; the page
// reloaded with the server stopped; the editor's keys, the English face
// and a play that follows across a page break, chosen in the page as
// --lang and --follow are on the command line. And the figures: what the idle page
// costs and how soon it shows its first frame, each against a page that
// only shows a canvas, in the same browser.
//
// Usage: node browser_test.mjs NATIVE_BUILD SITE_FOLDER SOURCE_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {
  Native, SiteServer, check, failed, launchBrowser, openPage, parseScript, replay, sleep,
  startedAndLoaded, work,
} from "./harness.mjs";
import { readPng } from "./png.mjs";
import { median, noteFirstPicture, processKinds, rates, sampleProcesses } from "./measure.mjs";

const [nativeBuild, site, sourceDir] = process.argv.slice(2);
const native = new Native(nativeBuild, sourceDir);
const figures = [];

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
  {
    // Ctrl+O and Return load ELISE.SDT (two pages), PageDown and Home turn
    // the pages, Space plays it and answers the start prompt; the play
    // follows onto page 2 and leaves its last step marked there.
    what: "the keys and a play that follows, in English", letters: [],
    params: { lang: "en", follow: "on" }, native: ["--lang=en", "--follow=on"],
    script: "wait 1500\nkey CTRL+O\nwait 400\nkey RETURN\nwait 300\nclick 300 300\nwait 400\n" +
      "key PAGEDOWN\nwait 400\nscreenshot a.png\nkey HOME\nmove 400 8\nwait 400\n" +
      "key SPACE\nwait 500\nkey SPACE\nwait 13500\nscreenshot b.png\n" + quit,
  },
  {
    what: "the still screen of --follow=off", letters: ["n"],
    params: { follow: "off" }, native: ["--follow=off"],
    script: "wait 1500\nkey CTRL+O\nwait 400\nkey RETURN\nwait 300\nclick 300 300\nwait 400\n" +
      "move 400 8\nwait 200\nkey SPACE\nwait 500\nkey SPACE\nwait 13500\nscreenshot a.png\n" + quit,
  },
];
// The first song of the save command's list saved over, confirmed with
// the left button.
const saveFirst = "click 520 8\nwait 100\nclick 140 184\nwait 100\nclick 300 300\nwait 800\n";
// The notes saved over ELISE.SDT, the first of the list.
const saveScript = notes + saveFirst;
// Two notes and ESC: the editor ends with the song unsaved.
const twoNotes = "wait 100\nclick 60 103\nclick 84 95\nwait 300\n";
const leaveUnsaved = twoNotes + "key ESC\nwait 300\n";
const playScript = "wait 100\nclick 60 103\nclick 84 95\nclick 440 8\nwait 200\nclick 320 300\nwait 1500\n";
// OLDSONG.SDT of a disk image saved over: the second of the save list,
// after 新規.SDT of the data folder.
const saveOld = "click 520 8\nwait 100\nclick 262 184\nwait 100\nclick 300 300\nwait 800\n";
// The first song of the load command's list loaded, then the next page.
const loadFirst = "wait 100\nclick 490 8\nwait 400\nclick 140 184\nwait 400\nclick 300 300\nwait 800\n" +
  "screenshot loaded.png\nclick 632 393\nwait 400\nscreenshot page2.png\n";

const server = new SiteServer(site);
await server.start();
const browser = await launchBrowser();
const browserPid = browser.process().pid;

try {
  // ---- the screen as the native runner draws it ----
  for (const c of screenCases) {
    const folder = native.run("native-" + screenCases.indexOf(c), c.letters, c.script, c.native || []);
    if (c === screenCases[0]) {
      // The picture the page carries (a data: address in index.html).
      const carried = /"data:image\/png;base64,([A-Za-z0-9+/=]+)"/.exec(fs.readFileSync(path.join(site, "index.html"), "utf8"));
      const picture = path.join(work, "start.png");
      fs.writeFileSync(picture, Buffer.from(carried ? carried[1] : "", "base64"));
      const drawn = readPng(path.join(folder, "a.png")).rgb;
      check(carried && readPng(picture).rgb.equals(drawn), "the start screen the page shows at once is the editor's own");
    }
    const page = await openPage(browser, server.base, c.letters, c.params || {});
    await replay(page, parseScript(c.script), folder, c.what);
    await page.close();
  }

  // ---- saved in the page, still there after a reload, the bytes the native editor saves ----
  {
    const folder = native.run("native-save", [], saveScript + quit);
    const want = fs.readFileSync(path.join(folder, "ELISE.SDT"));
    const demo = fs.readFileSync(path.join(sourceDir, "data", "songs", "ELISE.SDT"));
    check(!want.equals(demo), "the native editor saved the notes over ELISE.SDT");
    const page = await openPage(browser, server.base);
    await replay(page, parseScript(saveScript), null, "save");
    // Storage is written a moment after the program's save: the reload
    // comes once it holds the song (or after 5 s, and the checks tell).
    await page.waitForFunction((demo) => {
      const b = TavriSongs.bytes("ELISE.SDT");
      return b && String.fromCharCode(...b) !== demo;
    }, { timeout: 5000 }, demo.toString("latin1")).catch(() => {});
    await page.reload();
    await startedAndLoaded(page);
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

  await keptSongs();
  await keyboardNotes();
  await playSound();
  await idleAndStart();
  await diskAndExports();
  await keyboardAndNames();
  await offline();
} finally {
  await browser.close();
  await server.stop().catch(() => {});
}

console.log("\nfigures (each side by side in this run):");
for (const line of figures) console.log("  " + line);
if (failed()) {
  console.log(`${failed()} checks failed; pictures of the canvas are in ${work}`);
  process.exit(1);
}
fs.rmSync(work, { recursive: true, force: true });

// ---- parts ----

// Two notes left unsaved by ESC: kept, and told of at the next load with
// the bytes the native editor saves for the same clicks; a run that ends
// with nothing unsaved keeps nothing.
async function keptSongs() {
  const saved = native.run("native-save-two", [], twoNotes + saveFirst + quit);
  const want = fs.readFileSync(path.join(saved, "ELISE.SDT"));
  const state = path.join(work, "state");
  native.run("native-unsaved", [], leaveUnsaved, ["--recovery=on"], { XDG_STATE_HOME: state });
  const nativeKept = fs.readdirSync(path.join(state, "tavri", "recovered")).filter((f) => f.endsWith(".SDT"));
  check(nativeKept.length === 1 && fs.readFileSync(path.join(state, "tavri", "recovered", nativeKept[0])).equals(want),
    "the native editor keeps the unsaved song with the bytes it saves");

  const endAndReload = async (page, script) => {
    await replay(page, parseScript(script), null, "recovery");
    await page.waitForFunction(() => window.tavri.ended !== null && window.tavri.stored, { timeout: 10000 });
    await page.reload();
    await startedAndLoaded(page);
    await page.waitForFunction(() => document.getElementById("recovered").hidden === false ||
      window.tavri.recovered.length === 0, { timeout: 5000 });
    await sleep(300);  // the kept songs arrive after the songs
  };
  const told = (page) => page.evaluate(() => ({
    kept: window.tavri.recovered.map((k) => ({ ...k, bytes: String.fromCharCode(...k.bytes) })),
    line: document.getElementById("recovered").hidden ? "" : document.getElementById("recovered").textContent,
    stored: TavriRecovered.names(),
  }));

  const page = await openPage(browser, server.base);  // earlier runs' kept songs are told of here, once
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
// stood in for, since the machine has no MIDI device): the notes it plays
// are saved as the native runner saves its midi-in lines, and each key is
// heard.
async function keyboardNotes() {
  const keys = "wait 100\nmidi-in 90 3C 64\nwait 50\nmidi-in 80 3C 00\nwait 50\n" +
    "midi-in 90 40 64\nwait 20\nmidi-in 90 43 64\nwait 50\nmidi-in 80 40 00\nwait 20\n" +
    "midi-in 80 43 00\nwait 50\nmidi-in 90 46 64\nwait 50\nmidi-in 80 46 00\nwait 300\n";
  const folder = native.run("native-keys", [], keys + saveFirst + quit);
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
  await page.goto(server.base);
  await startedAndLoaded(page);
  // The keyboard arrives when the browser has listed it.
  await page.waitForFunction(() => document.getElementById("midi-in").value === "test-keyboard",
    { timeout: 5000 }).catch(() => {});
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
  await replay(page, parseScript(saveFirst), null, "keys");
  await page.waitForFunction((w) => {
    const b = TavriSongs.bytes("ELISE.SDT");
    return b && String.fromCharCode(...b) === w;
  }, { timeout: 5000 }, want.toString("latin1")).catch(() => {});
  const got = await page.evaluate(() => {
    const b = TavriSongs.bytes("ELISE.SDT");
    return b ? String.fromCharCode(...b) : null;
  });
  check(got !== null && Buffer.from(got, "latin1").equals(want),
    "the keyed song saved in the page holds the bytes the native editor saves for the same keys");
  await page.close();
}

// Play: the sound handed to Web Audio is not silent, at C4's pitch, then
// E4's.
async function playSound() {
  const page = await openPage(browser, server.base);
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
  // Once the sound has died away and the editor waits for input, the page
  // gets no more sound and lets its audio rest.
  const quiet = await page.evaluate(async () => {
    await new Promise((r) => setTimeout(r, 2500));
    const blocks = window.tavri.soundTap.length;
    await new Promise((r) => setTimeout(r, 1000));
    return { more: window.tavri.soundTap.length - blocks, audio: window.tavri.audioState() };
  });
  check(quiet.more === 0 && quiet.audio !== "running",
    `after the sound, no more is handed over (${quiet.more} blocks) and the audio rests (${quiet.audio})`);
  await page.close();
}

// The idle page against the canvas page, one after the other in this
// browser, three times (the medians), each in a browser context of its own
// (the editor's after a first visit): the browser's CPU and its
// renderers' wake-ups while nothing happens (after a key, so that the
// page's audio has started and gone to rest), and the host's own
// wake-ups. Then the first picture on the canvas of each, on a first visit
// (a fresh browser context).
async function idleAndStart() {
  const idleSeconds = 5;
  // Until the processes of a closed context have gone (their number the
  // same for a second) and the browser has done what it does after (its
  // storage taken away): three seconds at least.
  const processes = () => Object.keys(processKinds(browserPid)).length;
  const settled = async () => {
    await sleep(2000);
    for (let n = processes(), still = 0, i = 0; still < 5 && i < 40; i++) {
      await sleep(200);
      const now = processes();
      still = now === n ? still + 1 : 0;
      n = now;
    }
  };
  await settled();
  // Until what the browser does after a start (compiling the page's code in
  // the background, caching it) is done: half a second three times running
  // with the browser using under 0.6 % of a core, 20 s at most.
  const quiet = async (counted) => {
    for (let calm = 0, i = 0; calm < 3 && i < 40; i++) {
      const before = sampleProcesses(browserPid, counted);
      await sleep(500);
      calm = rates(before, sampleProcesses(browserPid, counted), 0.5).all.cpu < 0.006 ? calm + 1 : 0;
    }
  };
  const idle = async (url, editor) => {
    // The page's renderers are those made for its context: one that another
    // context left behind, winding down, is not counted.
    const earlier = new Set(Object.keys(processKinds(browserPid)));
    const counted = (pid, kind) => kind !== "renderer" || !earlier.has(pid);
    const context = await browser.createBrowserContext();
    if (editor) {
      // A visit before: what a first visit does once (the offline copy, the
      // songs put into storage) is done.
      const first = await context.newPage();
      await first.goto(server.base + url);
      await startedAndLoaded(first);
      await first.evaluate(() => navigator.serviceWorker.ready);
      await first.close();
    }
    const page = await context.newPage();
    await page.goto(server.base + url);
    if (editor) {
      await startedAndLoaded(page);
      await page.focus("#screen");
      await page.keyboard.press("Shift");  // no key of the editor's, but it starts the sound
    }
    await quiet(counted);
    const waits = editor ? await page.evaluate(() => window.tavri.waits) : 0;
    const before = sampleProcesses(browserPid, counted);
    await sleep(idleSeconds * 1000);
    const after = sampleProcesses(browserPid, counted);
    const hostWakes = editor ? ((await page.evaluate(() => window.tavri.waits)) - waits) / idleSeconds : 0;
    await context.close();
    await settled();
    return { ...rates(before, after, idleSeconds), hostWakes };
  };
  const canvas = [], editor = [];
  for (let round = 0; round < 3; round++) {
    canvas.push(await idle("canvas.html", false));
    editor.push(await idle("", true));
  }
  const m = (runs, f) => median(runs.map(f));
  const wakes = m(editor, (r) => r.renderer.wakes), canvasWakes = m(canvas, (r) => r.renderer.wakes);
  const cpu = m(editor, (r) => r.all.cpu), canvasCpu = m(canvas, (r) => r.all.cpu);
  const rendererCpu = m(editor, (r) => r.renderer.cpu), canvasRendererCpu = m(canvas, (r) => r.renderer.cpu);
  const hostWakes = m(editor, (r) => r.hostWakes);
  figures.push(`idle: renderer wake-ups ${wakes.toFixed(1)}/s (canvas page ${canvasWakes.toFixed(1)}/s), ` +
    `host wake-ups ${hostWakes.toFixed(1)}/s; browser CPU ${(100 * cpu).toFixed(2)} % of a core ` +
    `(canvas page ${(100 * canvasCpu).toFixed(2)} %), ratio ${(cpu / canvasCpu).toFixed(2)}; ` +
    `renderers' CPU ${(100 * rendererCpu).toFixed(2)} % (canvas page ${(100 * canvasRendererCpu).toFixed(2)} %)`);
  check(hostWakes <= 1, `the idle editor's host waits for input alone (${hostWakes.toFixed(1)} wake-ups a second)`);
  check(wakes <= canvasWakes + 4, `the idle page's renderer wakes about as often as the canvas page's ` +
    `(${wakes.toFixed(1)} against ${canvasWakes.toFixed(1)} a second)`);

  const firstPicture = async (url) => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await noteFirstPicture(page);
    await page.goto(server.base + url);
    await page.waitForFunction(() => window.firstPicture !== undefined, { timeout: 20000 });
    const ms = await page.evaluate(() => window.firstPicture);
    let own = null;  // the editor's own first frame
    if (url === "") {
      await page.waitForFunction(() => window.tavri && window.tavri.firstFrame !== null, { timeout: 20000 });
      own = await page.evaluate(() => window.tavri.firstFrame);
    }
    await context.close();
    return { ms, own };
  };
  const canvasStart = [], editorStart = [];
  for (let round = 0; round < 5; round++) {
    canvasStart.push(await firstPicture("canvas.html"));
    editorStart.push(await firstPicture(""));
  }
  const start = median(editorStart.map((r) => r.ms)), own = median(editorStart.map((r) => r.own));
  const canvasFirst = median(canvasStart.map((r) => r.ms));
  figures.push(`first frame: ${start.toFixed(1)} ms (canvas page ${canvasFirst.toFixed(1)} ms), ` +
    `ratio ${(start / canvasFirst).toFixed(2)}; the editor's own first frame ${own.toFixed(1)} ms, ` +
    `ratio ${(own / canvasFirst).toFixed(2)}; median of 5 first visits each`);
}

// A disk image (the 1.25 MB floppy of the PC-98) holding a song the
// browser has not, dropped on the page: its songs are the editor's, a load
// draws what the native editor draws with --disk; the song's exports are
// tavri-export's bytes for it; written into (the choice made), the
// downloaded image holds the song the native editor saves into it.
async function diskAndExports() {
  const image = path.join(work, "old.hdm");
  execFileSync("mkfs.fat", ["-C", image, "1232", "-S", "1024", "-s", "1", "-f", "2", "-r", "192", "-F", "12", "-M", "0xFE"],
    { stdio: "ignore" });
  const mtools = { ...process.env, MTOOLS_SKIP_CHECK: "1" };
  execFileSync("mcopy", ["-i", image, path.join(sourceDir, "data", "songs", "MINUET.SDT"), "::OLDSONG.SDT"], { env: mtools });
  const imageBytes = fs.readFileSync(image);
  const loaded = native.run("native-disk", [], loadFirst + quit, ["--disk=" + image]);

  const page = await openPage(browser, server.base);
  const drop = async (name, bytes) => page.evaluate(async (name, data) => {
    const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name);
    const transfer = new DataTransfer();
    transfer.items.add(file);
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name, bytes.toString("base64"));
  const served = () => page.waitForFunction(() => {
    const image = TavriDisks.image();
    return image && image.served && document.getElementById("disk-state").textContent.indexOf("opening") < 0;
  }, { timeout: 5000 });
  await drop("old.hdm", imageBytes);
  await served();
  check(true, "a dropped disk image is served: " + (await page.$eval("#disk-state", (e) => e.textContent)));
  await replay(page, parseScript(loadFirst), loaded, "a song loaded from the dropped image");
  const label = await page.$eval("#screen", (e) => e.getAttribute("aria-label"));
  check(/OLDSONG/.test(label) && /page 2\b/.test(label), "the canvas is named by the song and the page on view: " + label);

  // Each export of the song in the editor against tavri-export's of the
  // song in the image.
  await page.evaluate(() => {
    window.downloads = [];
    window.tavri.download = (name, bytes) => window.downloads.push({ name, bytes: Array.from(bytes) });
  });
  for (const [kind, extension] of [["midi", "mid"], ["musicxml", "musicxml"], ["wav", "wav"], ["vgm", "vgm"]]) {
    const want = native.exportSong(kind, image + "::OLDSONG.SDT", path.join(work, "native." + extension));
    await page.select("#export-kind", kind);
    await page.click("#export");
    await page.waitForFunction((n) => window.downloads.length === n, { timeout: 30000 }, 1).catch(() => {});
    const got = await page.evaluate(() => window.downloads.shift() || null);
    check(got !== null && got.name === "OLDSONG." + extension && Buffer.from(got.bytes).equals(want),
      `the page's ${kind} export is tavri-export's, byte for byte (${got ? got.name + ", " + got.bytes.length : "none"} ` +
      `against ${want.length} bytes)`);
  }

  // Read-only: a save fails as on a write-protected disk and the image
  // keeps its bytes. Written into: the download holds the saved song.
  const refused = notes + saveOld + "screenshot refused.png\nclick 300 300\nwait 300\n";
  const readOnly = native.run("native-disk-readonly", [], refused + quit, ["--disk=" + image]);
  await page.reload();
  await startedAndLoaded(page);
  await drop("old.hdm", imageBytes);
  await served();
  await replay(page, parseScript(refused), readOnly, "a save into the read-only image");
  await sleep(500);
  check(await page.$eval("#disk-download", (b) => b.disabled), "the read-only image offers nothing to download");

  const writable = path.join(work, "written.hdm");
  fs.copyFileSync(image, writable);
  native.run("native-disk-write", [], notes + saveOld + quit, ["--disk=" + writable, "--disk-write"]);
  const readSong = (file) => {
    const out = path.join(work, "read.SDT");
    fs.rmSync(out, { force: true });
    execFileSync("mcopy", ["-n", "-i", file, "::OLDSONG.SDT", out], { env: mtools });
    return fs.readFileSync(out);
  };
  const wanted = readSong(writable);
  await page.reload();
  await startedAndLoaded(page);
  await page.click("#disk-write");
  await drop("old.hdm", imageBytes);
  await served();
  await replay(page, parseScript(notes + saveOld), null, "a save into the image written into");
  await page.waitForFunction(() => !document.getElementById("disk-download").disabled, { timeout: 5000 }).catch(() => {});
  await page.evaluate(() => {
    window.downloads = [];
    window.tavri.download = (name, bytes) => window.downloads.push({ name, bytes: Array.from(bytes) });
  });
  await page.click("#disk-download");
  const downloaded = await page.evaluate(() => window.downloads.shift() || null);
  check(downloaded !== null && downloaded.name === "old.hdm", "the image written into is downloaded under its name");
  if (downloaded) {
    const file = path.join(work, "downloaded.hdm");
    fs.writeFileSync(file, Buffer.from(downloaded.bytes));
    check(readSong(file).equals(wanted), "it holds the song as the native editor saves it into the image");
  }
  await page.click("#disk-close");
  await page.waitForFunction(() => TavriDisks.image() === null, { timeout: 5000 }).catch(() => {});
  check(await page.evaluate(() => TavriDisks.image() === null), "the browser's songs are served again");
  await page.close();
}

// Without a mouse: Tab reaches every control of the page, each with a
// name, and the canvas, named by its song; keys reach the editor only
// from the canvas.
async function keyboardAndNames() {
  const page = await openPage(browser, server.base);
  const reached = [];
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press("Tab");
    const focus = await page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) return null;
      const labels = e.labels ? [...e.labels].map((l) => l.textContent.trim()).join(" ") : "";
      return { id: e.id, name: (e.getAttribute("aria-label") || labels || e.textContent || e.title || "").trim() };
    });
    if (!focus) continue;  // the document itself, on the way round
    if (reached.some((r) => r.id === focus.id)) break;
    reached.push(focus);
  }
  const controls = await page.evaluate(() => [...document.querySelectorAll(".bar button, .bar select, .bar input")]
    .filter((e) => e.type !== "file" && !e.disabled).map((e) => e.id));
  const missing = controls.filter((id) => !reached.some((r) => r.id === id && r.name));
  check(missing.length === 0 && reached.some((r) => r.id === "screen"),
    `Tab reaches every control, each named, and the canvas (${reached.map((r) => r.id).join(" ")}; unnamed or unreached: ${missing.join(" ")})`);
  const name = reached.find((r) => r.id === "screen");
  check(name && /a new song, page 1$/.test(name.name), "the canvas names the new song and its page: " + (name && name.name));
  // Enter on a control is the control's, not the editor's.
  await page.focus("#download-all");
  const before = await page.evaluate(() => window.tavri.queued());
  await page.keyboard.press("Enter");
  check((await page.evaluate(() => window.tavri.queued())) === before, "a key on a control does not reach the editor");
  await page.close();
}

// The site is installable (Chromium finds nothing wanting in its manifest
// and worker), and after a visit it is kept: with the server stopped, a
// reload opens the editor with its songs.
async function offline() {
  const page = await openPage(browser, server.base);
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return r && r.active && r.active.state === "activated" && navigator.serviceWorker.controller;
  }, { timeout: 15000, polling: 200 }).catch(() => {});
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send("Page.getAppManifest");
  const installable = await cdp.send("Page.getInstallabilityErrors");
  const wanting = [...manifest.errors.map((e) => e.message), ...installable.installabilityErrors.map((e) => e.errorId)];
  check(manifest.data && wanting.length === 0, `the page can be installed (${wanting.join(", ") || "nothing wanting"})`);
  await cdp.detach();
  await server.stop();
  let started = false;
  try {
    await page.reload({ timeout: 15000 });
    await startedAndLoaded(page);
    started = true;
  } catch (e) {
    console.log("offline reload: " + e.message);
  }
  const names = started ? await page.evaluate(() => TavriSongs.names()) : [];
  check(started && names.includes("ELISE.SDT"), `with the server stopped the page opens again, songs and all (${names.join(" ")})`);
  if (started) {
    const exported = await page.evaluate(async () => {
      const r = await TavriExports.make("midi", "ELISE", TavriSongs.bytes("ELISE.SDT"));
      return r.status === 0 && r.bytes.length > 0;
    }).catch(() => false);
    check(exported, "and exports still");
  }
  await page.close();
}
