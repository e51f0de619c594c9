// The page around the editor: the canvas, the input from the DOM, the
// sound through Web Audio, Web MIDI, and the songs in the browser's
// storage. The program runs in tavri.wasm with host/web, which calls
// Module.tavriPage (page_calls.cpp).
"use strict";

const songsFolder = "/songs";
const seedFolder = "/seed";
const keptFolder = "/recovered";  // the unsaved song the host keeps (recovered.js)
const screenWidth = 640;
const screenHeight = 400;
const longPressMs = 500;    // a touch held this long is the right button
const touchSlop = 8;        // CSS pixels a touch may move and still be a tap
const syncIntervalMs = 250; // the folder is looked at for changes this often
const keepIntervalMs = 30000; // the kept unsaved song goes into storage this often

const canvas = document.getElementById("screen");
const context = canvas.getContext("2d");
const picture = context.createImageData(screenWidth, screenHeight);
const statusLine = document.getElementById("status");
const params = new URLSearchParams(location.search);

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

const EventMove = 1, EventButton = 2, EventKey = 3, EventText = 4, EventMidi = 5;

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
  startSound();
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
  startSound();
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
};
// Keys held with Ctrl that send a control byte, as in the window: undo,
// redo, and Ctrl+Shift+Z as redo too. Other Ctrl keys stay the browser's.
const controlKeys = [
  { key: "z", shift: false, byte: "\x1a" },
  { key: "y", shift: false, byte: "\x19" },
  { key: "z", shift: true, byte: "\x19" },
];
window.addEventListener("keydown", (e) => {
  const t = e.target;
  if (t && (t.tagName === "INPUT" || t.tagName === "SELECT")) return;
  if (e.ctrlKey && !e.metaKey && !e.altKey) {
    const k = controlKeys.find((c) => c.key === e.key.toLowerCase() && c.shift === e.shiftKey);
    if (k) {
      e.preventDefault();
      startSound();
      push({ kind: EventText, text: k.byte });
    }
    return;
  }
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  startSound();
  if (namedKeys[e.key]) {
    e.preventDefault();
    push({ kind: EventKey, text: namedKeys[e.key] });
  } else if ([...e.key].length === 1) {
    e.preventDefault();
    push({ kind: EventText, text: e.key });
  }
});

// ---- sound: Web Audio from the first click or key ----

let audio = null;  // {context, node} once started
let soundStarting = false;
function startSound() {
  if (audio || soundStarting || !window.AudioContext || !window.AudioWorkletNode) return;
  soundStarting = true;
  const ac = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
  ac.audioWorklet.addModule("sound-worklet.js").then(() => {
    const node = new AudioWorkletNode(ac, "tavri-sound", { outputChannelCount: [2] });
    node.connect(ac.destination);
    audio = { context: ac, node };
    return ac.resume();
  }).catch((e) => {
    statusLine.textContent = "no sound: " + e.message;
  });
}

// ---- MIDI: the chosen Web MIDI output plays what the MPU-401 sends ----

const midiSelect = document.getElementById("midi");
let midiOutput = null;
async function listMidi(ask) {
  if (!navigator.requestMIDIAccess) {
    midiSelect.disabled = true;
    midiSelect.title = "This browser offers no Web MIDI";
    return;
  }
  const wanted = localStorage.getItem("tavri.midi") || "";
  if (!ask && !wanted) return;
  try {
    const access = await navigator.requestMIDIAccess({ sysex: false });
    for (const output of access.outputs.values()) {
      const o = document.createElement("option");
      o.value = output.id;
      o.textContent = output.name;
      midiSelect.appendChild(o);
      if (output.id === wanted) midiOutput = output;
    }
    midiSelect.value = midiOutput ? midiOutput.id : "";
  } catch (e) {
    midiSelect.title = "Web MIDI refused: " + e.message;
  }
}
midiSelect.addEventListener("focus", () => {
  if (midiSelect.options.length === 1) listMidi(true);
}, { once: true });
midiSelect.addEventListener("change", () => {
  // The MPU-401 board is there only with an output: the editor starts again.
  localStorage.setItem("tavri.midi", midiSelect.value);
  location.reload();
});

// System exclusive messages need a permission of their own; without it
// they are left out.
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
  const wanted = localStorage.getItem("tavri.midiIn") || "";
  if (!ask && !wanted) return;
  try {
    const access = await navigator.requestMIDIAccess({ sysex: false });
    for (const input of access.inputs.values()) {
      const o = document.createElement("option");
      o.value = input.id;
      o.textContent = input.name;
      midiInSelect.appendChild(o);
      if (input.id === wanted) midiInput = input;
    }
    midiInSelect.value = midiInput ? midiInput.id : "";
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
      statusLine.textContent = e.message;
      return;
    }
  }
  if (added.length) statusLine.textContent = "added " + added.join(", ");
}
const fileInput = document.getElementById("files");
document.getElementById("add").addEventListener("click", () => fileInput.click());
fileInput.addEventListener("change", () => {
  addFiles([...fileInput.files]);
  fileInput.value = "";
});
document.addEventListener("dragover", (e) => {
  e.preventDefault();
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (e) => {
  e.preventDefault();
  document.body.classList.remove("dropping");
  addFiles([...e.dataTransfer.files]);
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
    save.textContent = "Download";
    save.addEventListener("click", () => download(k.file, k.bytes, "application/octet-stream"));
    const add = document.createElement("button");
    add.textContent = "Add to the songs";
    add.addEventListener("click", async () => {
      const name = nameAmongSongs(k.song);
      if (!name) return;
      try {
        statusLine.textContent = "added " + (await TavriSongs.addBytes(FS, songsFolder, name, k.bytes));
      } catch (e) {
        statusLine.textContent = e.message;
      }
    });
    const close = document.createElement("button");
    close.textContent = "×";
    close.title = "Hide this line (the song stays kept until 20 newer ones are)";
    close.addEventListener("click", () => {
      row.remove();
      if (!recoveredLine.firstChild) recoveredLine.hidden = true;
    });
    row.append(text, save, add, close);
    recoveredLine.appendChild(row);
  }
  fitScreen();
}

function keepRecovered() {
  if (!tavri.started) return Promise.resolve();
  return TavriRecovered.sync(FS, keptFolder).catch((e) => {
    statusLine.textContent = "keeping the unsaved song failed: " + e.message;
  });
}
// Where the browser lets a closing page finish it, the last copy too.
window.addEventListener("pagehide", keepRecovered);
window.addEventListener("beforeunload", keepRecovered);
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") keepRecovered();
});

// ---- option letters ----

const lettersInput = document.getElementById("letters");
const letters = (params.get("letters") || "").split(/\s+/).filter((s) => s);
lettersInput.value = letters.join(" ");
lettersInput.addEventListener("change", () => {
  params.set("letters", lettersInput.value.trim());
  location.search = params.toString();
});

// ---- what the host calls ----

let lastSync = 0;
let lastKeep = 0;
const tavri = {
  frames: 0,           // frames shown
  started: false,      // the program runs
  ended: null,         // its exit status once it has ended
  stored: false,       // after the end: the songs and the kept song are in storage
  recovered: [],       // the kept songs told of at this start: {file, song, time, bytes}
  soundTap: null,      // an array here gets a copy of every block of sound
  queued: () => queue.length,
};
window.tavri = tavri;

const page = {
  nextEvent(peek) {
    if (queue.length === 0) return null;
    return peek ? queue[0] : queue.shift();
  },
  wait(ms) {
    const now = performance.now();
    if (now - lastSync >= syncIntervalMs) {
      lastSync = now;
      TavriSongs.sync(FS, songsFolder).catch((e) => { statusLine.textContent = "saving failed: " + e.message; });
    }
    if (now - lastKeep >= keepIntervalMs) {
      lastKeep = now;
      keepRecovered();
    }
    if (queue.length) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => { wake = null; resolve(); }, ms);
      wake = () => { clearTimeout(timer); wake = null; resolve(); };
    });
  },
  showFrame(rgba) {
    picture.data.set(rgba);
    context.putImageData(picture, 0, 0);
    tavri.frames++;
  },
  playSound(samples) {
    const block = new Float32Array(samples);
    if (tavri.soundTap) tavri.soundTap.push(new Float32Array(block));  // the block itself goes away
    if (audio) audio.node.port.postMessage(block, [block.buffer]);
  },
  sendMidi,
  hasMidiOutput: () => midiOutput !== null,
  hasMidiInput: () => midiInput !== null,
  programEnded(status) {
    tavri.ended = status;
    Promise.all([TavriSongs.sync(FS, songsFolder), keepRecovered()]).finally(() => { tavri.stored = true; });
    statusLine.textContent = "The editor has ended" + (status ? " (status " + status + ")" : "") +
      ". Reload the page to start it again.";
  },
};

var Module = {
  tavriPage: page,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onRuntimeInitialized() {
    Promise.all([TavriSongs.load(FS, songsFolder, seedFolder), listMidi(false),
                 listMidiInputs(false)])
      .then(() => TavriRecovered.load(FS, keptFolder))
      .then((kept) => {
        showRecovered(kept);
        lastKeep = performance.now();
        tavri.started = true;
        canvas.focus();
        Module.callMain(letters);
      })
      .catch((e) => { statusLine.textContent = "cannot start: " + e.message; });
  },
};
