// The page around the editor: the canvas, the input from the DOM, the
// sound through Web Audio, Web MIDI, and the songs in the browser's
// storage. The program runs in tavri.wasm with host/web, which calls
// Module.tavriPage (page_calls.cpp). It starts as soon as the wasm is
// ready; the songs, the kept songs and the MIDI output arrive after.
"use strict";

const songsFolder = "/songs";
const seedFolder = "/seed";
const keptFolder = "/recovered";  // the unsaved song the host keeps (recovered.js)
const screenWidth = 640;
const screenHeight = 400;
const longPressMs = 500;    // a touch held this long is the right button
const touchSlop = 8;        // CSS pixels a touch may move and still be a tap
const keepIntervalMs = 30000; // the kept unsaved song goes into storage at most this often
const soundRestMs = 1000;   // audio rests this long after the last sound

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const picture = context.createImageData(screenWidth, screenHeight);
const statusLine = document.getElementById("status");
const params = new URLSearchParams(location.search);

// What the page and its tests can see of the run.
const tavri = {
  frames: 0,           // frames shown
  firstFrame: null,    // performance.now() of the first
  waits: 0,            // waits of the host that ended (its wake-ups)
  started: false,      // the program runs
  songsLoaded: false,  // storage is read into the songs folder
  ended: null,         // its exit status once it has ended
  stored: false,       // after the end: the songs and the kept song are in storage
  recovered: [],       // the kept songs told of at this start: {file, song, time, bytes}
  song: null,          // the editor's song as last handed over: {bytes, name, unsaved}
  header: "",          // the screen's header row
  soundTap: null,      // an array here gets a copy of every block of sound
  queued: () => queue.length,
  audioState: () => (audio ? audio.context.state : "none"),
  say,                 // a line on the status line
  download,            // (name, bytes, type): a file for the user
};
window.tavri = tavri;

function say(text) {
  statusLine.textContent = text;
  statusLine.title = text;  // the whole line, where the bar cuts it short
}

// ---- the screen: whole-number scale, letterboxed ----

function fitScreen() {
  const stage = canvas.parentElement;
  const fit = Math.min(stage.clientWidth / screenWidth, stage.clientHeight / screenHeight);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  canvas.style.width = screenWidth * scale + "px";
  canvas.style.height = screenHeight * scale + "px";
}
window.addEventListener("resize", fitScreen);
fitScreen();

// The canvas's text alternative: the song's name and the page on view, as
// the header row shows them (a new song shows a full-width TAVRI).
function describeScreen(header) {
  const name = /【\s*(.*?)\s*】/.exec(header);
  const page = /<\s*(\d+)\s*>/.exec(header);
  const shown = name ? name[1].normalize("NFKC") : "";
  const song = !name || name[1] === "ＴＡＶＲＩ" || shown === "" ? "a new song" : "song " + shown;
  canvas.setAttribute("aria-label", "TAVRI score editor: " + song + (page ? ", page " + page[1] : ""));
  document.title = (name && song !== "a new song" ? shown + " – " : "") + "TAVRI";
}

// ---- input: queued for the host's next poll ----

const queue = [];
let wake = null;  // ends the host's wait early

function push(event) {
  queue.push(event);
  if (wake) wake();
}

function screenPoint(clientX, clientY) {
  const r = canvas.getBoundingClientRect();
  const x = Math.floor(((clientX - r.left) * screenWidth) / r.width);
  const y = Math.floor(((clientY - r.top) * screenHeight) / r.height);
  return {
    x: Math.min(screenWidth - 1, Math.max(0, x)),
    y: Math.min(screenHeight - 1, Math.max(0, y)),
  };
}

const EventMove = 1, EventButton = 2, EventKey = 3, EventText = 4, EventDisk = 5, EventMidi = 6;

function pushMove(clientX, clientY) {
  const p = screenPoint(clientX, clientY);
  push({ kind: EventMove, a: p.x, b: p.y });
}
function pushButton(clientX, clientY, right, down) {
  const p = screenPoint(clientX, clientY);
  push({ kind: EventButton, a: p.x, b: p.y, c: right ? 1 : 0, d: down ? 1 : 0 });
}

canvas.addEventListener("mousedown", (e) => {
  if (e.button !== 0 && e.button !== 2) return;
  e.preventDefault();
  canvas.focus();
  allowSound();
  pushButton(e.clientX, e.clientY, e.button === 2, true);
});
window.addEventListener("mouseup", (e) => {
  if (e.button !== 0 && e.button !== 2) return;
  pushButton(e.clientX, e.clientY, e.button === 2, false);
});
window.addEventListener("mousemove", (e) => pushMove(e.clientX, e.clientY));
canvas.addEventListener("contextmenu", (e) => e.preventDefault());

// A touch: a tap is a left click, a drag holds the left button, a long
// press holds the right button.
let touch = null;  // {id, x, y, pressed: null | "left" | "right", timer}
canvas.addEventListener("touchstart", (e) => {
  e.preventDefault();
  allowSound();
  if (touch) return;
  const t = e.changedTouches[0];
  touch = { id: t.identifier, x: t.clientX, y: t.clientY, pressed: null };
  pushMove(t.clientX, t.clientY);
  touch.timer = setTimeout(() => {
    if (touch && !touch.pressed) {
      touch.pressed = "right";
      pushButton(touch.x, touch.y, true, true);
    }
  }, longPressMs);
}, { passive: false });
canvas.addEventListener("touchmove", (e) => {
  e.preventDefault();
  if (!touch) return;
  for (const t of e.changedTouches) {
    if (t.identifier !== touch.id) continue;
    if (!touch.pressed && Math.hypot(t.clientX - touch.x, t.clientY - touch.y) > touchSlop) {
      clearTimeout(touch.timer);
      touch.pressed = "left";
      pushButton(touch.x, touch.y, false, true);
    }
    touch.x = t.clientX;
    touch.y = t.clientY;
    pushMove(t.clientX, t.clientY);
  }
}, { passive: false });
function touchEnd(e) {
  e.preventDefault();
  if (!touch) return;
  for (const t of e.changedTouches) {
    if (t.identifier !== touch.id) continue;
    clearTimeout(touch.timer);
    if (!touch.pressed) {
      pushButton(t.clientX, t.clientY, false, true);
      pushButton(t.clientX, t.clientY, false, false);
    } else {
      pushButton(t.clientX, t.clientY, touch.pressed === "right", false);
    }
    touch = null;
  }
}
canvas.addEventListener("touchend", touchEnd, { passive: false });
canvas.addEventListener("touchcancel", touchEnd, { passive: false });

// Keys that are no characters, by the names of the headless script's key
// command; characters come as typed text.
const namedKeys = {
  Escape: "ESC", Enter: "RETURN", ArrowUp: "UP", ArrowDown: "DOWN",
  ArrowLeft: "LEFT", ArrowRight: "RIGHT", Backspace: "BS",
  F1: "F1", F2: "F2", F3: "F3", F4: "F4", F5: "F5",
  F6: "F6", F7: "F7", F8: "F8", F9: "F9", F10: "F10",
  PageDown: "PAGEDOWN", PageUp: "PAGEUP", Home: "HOME", End: "END",
};
// Keys held with Ctrl that the editor takes, by the machine's names for
// them, as in the window: undo, redo (Ctrl+Shift+Z too), save over the
// song's file, load, a new song (where the browser leaves Ctrl+N to the
// page). Other Ctrl keys stay the browser's.
const controlKeys = [
  { key: "z", shift: false, name: "CTRL+Z" },
  { key: "y", shift: false, name: "CTRL+Y" },
  { key: "z", shift: true, name: "CTRL+Y" },
  { key: "s", shift: false, name: "CTRL+S" },
  { key: "o", shift: false, name: "CTRL+O" },
  { key: "n", shift: false, name: "CTRL+N" },
];
// The editor has the keys while the canvas (or nothing) has the focus;
// the page's controls keep theirs, and Tab moves between them as ever.
window.addEventListener("keydown", (e) => {
  const focus = document.activeElement;
  if (focus && focus !== canvas && focus !== document.body) return;
  if (e.ctrlKey && !e.metaKey && !e.altKey) {
    const k = controlKeys.find((c) => c.key === e.key.toLowerCase() && c.shift === e.shiftKey);
    if (k) {
      e.preventDefault();
      allowSound();
      push({ kind: EventKey, text: k.name });
    }
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  allowSound();
  if (e.key === " ") {
    // Space is a key of its own, Shift+Space another; held, it does not
    // repeat: the press that started a play must not stop it.
    e.preventDefault();
    if (!e.repeat) push({ kind: EventKey, text: e.shiftKey ? "SHIFT+SPACE" : "SPACE" });
  } else if (namedKeys[e.key]) {
    e.preventDefault();
    push({ kind: EventKey, text: namedKeys[e.key] });
  } else if ([...e.key].length === 1) {
    e.preventDefault();
    push({ kind: EventText, text: e.key });
  }
});

// ---- sound: Web Audio from the first click or key, closed while quiet ----

// The audio is made at the first click or key (browsers ask for that),
// closed a second after the sound stopped (a context that is only
// suspended keeps the browser's audio stream waking it) and made again when
// sound comes, what came meanwhile kept for it.
const mostPendingFrames = 24000;  // 0.5 s of sound waits for the audio at most
let soundAllowed = false;  // a click or a key came: the page may make sound
let audio = null;          // {context, node} while sound can play
let audioStarting = false;
let pendingBlocks = [];    // sound that came while the audio was being made
let soundRest = null;      // the timer that closes the audio

function allowSound() {
  soundAllowed = true;
  openAudio();
}

function openAudio() {
  if (audio || audioStarting || !soundAllowed || !window.AudioContext || !window.AudioWorkletNode) return;
  audioStarting = true;
  const ac = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
  ac.audioWorklet.addModule("sound-worklet.js").then(() => {
    const node = new AudioWorkletNode(ac, "tavri-sound", { outputChannelCount: [2] });
    node.connect(ac.destination);
    audio = { context: ac, node };
    audioStarting = false;
    for (const block of pendingBlocks) node.port.postMessage(block, [block.buffer]);
    pendingBlocks = [];
    restSoundSoon();  // unless sound comes
    return ac.resume();
  }).catch((e) => {
    audioStarting = false;
    say("no sound: " + e.message);
  });
}

function restSoundSoon() {
  clearTimeout(soundRest);
  soundRest = setTimeout(() => {
    soundRest = null;
    if (!audio) return;
    audio.context.close();
    audio = null;
  }, soundRestMs);
}

function playBlock(block) {
  if (!soundAllowed) return;
  if (soundRest) {
    clearTimeout(soundRest);
    soundRest = null;
  }
  if (audio) {
    audio.node.port.postMessage(block, [block.buffer]);
    return;
  }
  pendingBlocks.push(block);
  let frames = pendingBlocks.reduce((n, b) => n + b.length / 2, 0);
  while (frames > mostPendingFrames && pendingBlocks.length > 1) frames -= pendingBlocks.shift().length / 2;
  openAudio();
}

// ---- MIDI: the chosen Web MIDI output plays what the MPU-401 sends ----

// Each of the Web MIDI `ports` as an option of `select`, the one of id
// `wanted` chosen: that port, or null when it is not there.
function listPorts(select, ports, wanted) {
  let chosen = null;
  for (const port of ports.values()) {
    const o = document.createElement("option");
    o.value = port.id;
    o.textContent = port.name;
    select.appendChild(o);
    if (port.id === wanted) chosen = port;
  }
  select.value = chosen ? chosen.id : "";
  return chosen;
}

const midiSelect = document.getElementById("midi");
const midiWanted = localStorage.getItem("tavri.midi") || "";  // the board is there with it
let midiOutput = null;
let midiListed = false;
async function listMidi() {
  if (!navigator.requestMIDIAccess) {
    midiSelect.disabled = true;
    midiSelect.title = "This browser offers no Web MIDI";
    return;
  }
  if (midiListed) return;
  midiListed = true;
  try {
    const access = await navigator.requestMIDIAccess({ sysex: false });
    midiOutput = listPorts(midiSelect, access.outputs, midiWanted);
    if (midiWanted && !midiOutput) {
      say("The MIDI output chosen before is not there: choose another, or none for the FM chip.");
    }
  } catch (e) {
    midiSelect.title = "Web MIDI refused: " + e.message;
  }
}
midiSelect.addEventListener("focus", listMidi, { once: true });
midiSelect.addEventListener("change", () => {
  // The MPU-401 board is there only with an output: the editor starts again.
  localStorage.setItem("tavri.midi", midiSelect.value);
  location.reload();
});

// System exclusive messages need a permission of their own; without it
// they are left out. Bytes before the output is open are dropped.
function sendMidi(at, bytes) {
  if (!midiOutput) return;
  try {
    midiOutput.send(bytes, at);
  } catch (e) {
    const plain = [];
    let inSysex = false;
    for (const b of bytes) {
      if (b === 0xf0) inSysex = true;
      if (!inSysex) plain.push(b);
      if (b === 0xf7) inSysex = false;
    }
    if (plain.length) midiOutput.send(plain, at);
  }
}

// ---- the keyboard: the chosen Web MIDI input's messages go to the editor ----

const midiInSelect = document.getElementById("midi-in");
// The input board is there with a keyboard chosen on an earlier visit; the
// keyboard itself comes when the browser has listed it.
const midiInWanted = localStorage.getItem("tavri.midiIn") || "";
let midiInput = null;
function hex(bytes) {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}
async function listMidiInputs(ask) {
  if (!navigator.requestMIDIAccess) {
    midiInSelect.disabled = true;
    midiInSelect.title = "This browser offers no Web MIDI";
    return;
  }
  const wanted = midiInWanted;
  if (!ask && !wanted) return;
  try {
    const access = await navigator.requestMIDIAccess({ sysex: false });
    midiInput = listPorts(midiInSelect, access.inputs, wanted);
    if (wanted && !midiInput) say("The MIDI keyboard chosen before is not there: choose another, or none.");
    // Real-time bytes (clock, active sensing) mean nothing to the editor
    // and would only wake it.
    if (midiInput) {
      midiInput.onmidimessage = (e) => {
        if (e.data.length && e.data[0] < 0xf8) push({ kind: EventMidi, text: hex(e.data) });
      };
    }
  } catch (e) {
    midiInSelect.title = "Web MIDI refused: " + e.message;
  }
}
midiInSelect.addEventListener("focus", () => {
  if (midiInSelect.options.length === 1) listMidiInputs(true);
}, { once: true });
midiInSelect.addEventListener("change", () => {
  // The input board is there only with an input: the editor starts again.
  localStorage.setItem("tavri.midiIn", midiInSelect.value);
  location.reload();
});

// ---- songs: storage, adding, downloading ----

const songList = document.getElementById("songs");
TavriSongs.onChange(() => {
  const chosen = songList.value;
  songList.innerHTML = "";
  for (const name of TavriSongs.names()) {
    const o = document.createElement("option");
    o.value = o.textContent = name;
    songList.appendChild(o);
  }
  if (chosen) songList.value = chosen;
});

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
document.getElementById("download").addEventListener("click", () => {
  const name = songList.value;
  if (name) download(name, TavriSongs.bytes(name), "application/octet-stream");
});
document.getElementById("download-all").addEventListener("click", () => {
  download("TAVRI-songs.zip", TavriZip.make(TavriSongs.all()), "application/zip");
});

async function addFiles(files) {
  const added = [];
  for (const f of files) {
    try {
      added.push(await TavriSongs.add(FS, songsFolder, f));
    } catch (e) {
      say(e.message);
      return;
    }
  }
  if (added.length) say("added " + added.join(", "));
}
const fileInput = document.getElementById("files");
document.getElementById("add").addEventListener("click", () => fileInput.click());
fileInput.addEventListener("change", () => {
  addFiles([...fileInput.files]);
  fileInput.value = "";
});
// Dropped files: songs join the songs, anything else is taken for a disk
// image (disks.js tells it by its contents).
document.addEventListener("dragover", (e) => {
  e.preventDefault();
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (e) => {
  e.preventDefault();
  document.body.classList.remove("dropping");
  const files = [...e.dataTransfer.files];
  const songs = files.filter((f) => /\.sdt$/i.test(f.name));
  const image = files.find((f) => !/\.sdt$/i.test(f.name));
  if (songs.length) addFiles(songs);
  if (image) TavriDisks.open(image);
});

// ---- songs kept unsaved: told once, to download or add to the songs ----

const recoveredLine = document.getElementById("recovered");

// The name a kept song takes among the songs: its own, or where a song has
// that name and the user would not replace it, one the user gives.
function nameAmongSongs(song) {
  let name = song + ".SDT";
  while (TavriSongs.has(FS, songsFolder, name)) {
    if (confirm(name + " is among the songs already. Replace it with the kept song?")) return name;
    const other = prompt("Add the kept song under another name:", name);
    if (other === null || other.trim() === "") return null;
    name = other.trim();
    if (!/\.sdt$/i.test(name)) name += ".SDT";
  }
  return name;
}

function showRecovered(kept) {
  tavri.recovered = kept;
  if (kept.length === 0) return;
  recoveredLine.hidden = false;
  for (const k of kept) {
    const row = document.createElement("div");
    const text = document.createElement("span");
    text.textContent = "Kept when the editor ended unsaved: " + k.song + (k.time ? " of " + k.time : "");
    const save = document.createElement("button");
    save.type = "button";
    save.textContent = "Download";
    save.addEventListener("click", () => download(k.file, k.bytes, "application/octet-stream"));
    const add = document.createElement("button");
    add.type = "button";
    add.textContent = "Add to the songs";
    add.addEventListener("click", async () => {
      const name = nameAmongSongs(k.song);
      if (!name) return;
      try {
        say("added " + (await TavriSongs.addBytes(FS, songsFolder, name, k.bytes)));
      } catch (e) {
        say(e.message);
      }
    });
    const close = document.createElement("button");
    close.type = "button";
    close.textContent = "×";
    close.title = "Hide this line (the song stays kept until 20 newer ones are)";
    close.setAttribute("aria-label", "Hide the line of " + k.song);
    close.addEventListener("click", () => {
      row.remove();
      if (!recoveredLine.firstChild) recoveredLine.hidden = true;
    });
    row.append(text, save, add, close);
    recoveredLine.appendChild(row);
  }
  fitScreen();
}

// The kept folder goes into storage after the host changed it, at most
// every 30 s, and whenever the page may go away.
let keptLoaded = null;  // the load of the kept songs (promise)
let lastKeep = 0;
let keepTimer = null;
function keepRecovered() {
  clearTimeout(keepTimer);
  keepTimer = null;
  if (!keptLoaded) return Promise.resolve();
  lastKeep = performance.now();
  return keptLoaded.then(() => TavriRecovered.sync(FS, keptFolder)).catch((e) => {
    say("keeping the unsaved song failed: " + e.message);
  });
}
function keptChanged() {
  if (keepTimer) return;
  keepTimer = setTimeout(keepRecovered, Math.max(0, lastKeep + keepIntervalMs - performance.now()));
}
// Where the browser lets a closing page finish it, the last copy too.
window.addEventListener("pagehide", keepRecovered);
window.addEventListener("beforeunload", keepRecovered);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") keepRecovered();
});

// The songs folder goes into storage soon after the program changed it.
let songsTimer = null;
function songsChanged() {
  if (songsTimer) return;
  songsTimer = setTimeout(() => {
    songsTimer = null;
    TavriSongs.sync(FS, songsFolder).catch((e) => say("saving failed: " + e.message));
  }, 0);
}

// ---- option letters ----

const lettersInput = document.getElementById("letters");
const letters = (params.get("letters") || "").split(/\s+/).filter((s) => s);
lettersInput.value = letters.join(" ");
lettersInput.addEventListener("change", () => {
  params.set("letters", lettersInput.value.trim());
  location.search = params.toString();
});

// ---- following the play, the language: as --follow and --lang ----

const choices = [
  { select: document.getElementById("follow"), param: "follow", option: "--follow", standard: "on" },
  { select: document.getElementById("lang"), param: "lang", option: "--lang", standard: "ja" },
];
const choiceArguments = [];
for (const c of choices) {
  const wanted = params.get(c.param) || c.standard;
  c.select.value = [...c.select.options].some((o) => o.value === wanted) ? wanted : c.standard;
  choiceArguments.push(c.option + "=" + c.select.value);
  c.select.addEventListener("change", () => {
    params.set(c.param, c.select.value);
    location.search = params.toString();
  });
}

// ---- what the host calls ----

const page = {
  nextEvent(peek) {
    if (queue.length === 0) return null;
    return peek ? queue[0] : queue.shift();
  },
  // Until the next refresh (ms), or for input alone (ms < 0).
  wait(ms) {
    if (queue.length) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = ms >= 0 ? setTimeout(() => { wake = null; tavri.waits++; resolve(); }, ms) : null;
      wake = () => { clearTimeout(timer); wake = null; tavri.waits++; resolve(); };
    });
  },
  showFrame(rgba) {
    picture.data.set(rgba);
    context.putImageData(picture, 0, 0);
    if (tavri.frames++ === 0) tavri.firstFrame = performance.now();
  },
  showHeader(text) {
    tavri.header = text;
    describeScreen(text);
  },
  playSound(samples) {
    const block = new Float32Array(samples);
    if (tavri.soundTap) tavri.soundTap.push(new Float32Array(block));  // the block itself goes away
    playBlock(block);
  },
  soundStopped() {
    if (audio) restSoundSoon();
  },
  sendMidi,
  hasMidiOutput: () => midiWanted !== "",
  songCopied(bytes, name, unsaved) {
    tavri.song = { bytes, name, unsaved };
  },
  diskServed: (ok, text) => TavriDisks.served(ok, text),
  diskChanged: () => TavriDisks.changed(),
  hasMidiInput: () => midiInWanted !== "",
  programEnded(status) {
    tavri.ended = status;
    const songsStored = TavriSongs.loaded() ? TavriSongs.sync(FS, songsFolder) : Promise.resolve();
    Promise.all([songsStored, keepRecovered()]).finally(() => { tavri.stored = true; });
    say("The editor has ended" + (status ? " (status " + status + ")" : "") +
      ". Reload the page to start it again.");
  },
};

// After the first visit the page opens from the browser's cache, with no
// network (service-worker.js).
function offerOffline() {
  if (!("serviceWorker" in navigator)) return;
  navigator.serviceWorker.register("service-worker.js").catch((e) => {
    console.warn("no offline copy: " + e.message);
  });
}

var Module = {
  tavriPage: page,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    FS.mkdirTree(songsFolder);
    FS.mkdirTree(keptFolder);
    FS.mkdirTree("/disk");
    TavriSongs.watch(FS, [songsFolder], songsChanged);
    TavriSongs.watch(FS, [keptFolder], keptChanged);
    TavriDisks.attach({ FS, push, say, download: (...file) => tavri.download(...file), diskEvent: EventDisk });
    tavri.started = true;
    canvas.focus();
    Module.callMain(letters.concat(choiceArguments));
    // What the program does not wait for.
    const songs = TavriSongs.load(FS, songsFolder, seedFolder).then(() => { tavri.songsLoaded = true; });
    keptLoaded = songs.then(() => TavriRecovered.load(FS, keptFolder)).then((kept) => {
      showRecovered(kept);
      lastKeep = performance.now();
    });
    Promise.all([songs, keptLoaded]).catch((e) => say("the songs in this browser cannot be read: " + e.message));
    if (midiWanted) listMidi();
    if (midiInWanted) listMidiInputs(false);
    offerOffline();
  },
};
