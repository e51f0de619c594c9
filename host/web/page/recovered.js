// The songs kept when the editor ends unsaved, in a store of their own in
// the browser's storage, never among the songs. The web host keeps the
// copy of its unsaved song in the machine's folder /recovered (named by the
// moment and the song, the 20 newest, as on the desktop); this takes the
// folder into storage when asked (every 30 seconds of a run, at its end,
// when the page goes away), reads it back before the next start, and tells
// each kept song once: the page shows the ones not told yet.
"use strict";

const TavriRecovered = (() => {
  let stored = new Map();  // file name -> {name, bytes, modified, told}
  let passes = Promise.resolve();  // the writes back, one after another

  const isSong = (name) => /\.SDT$/.test(name);

  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // "2026-12-20_14-33-01_SONG.SDT": the song's name and the moment.
  function describe(file) {
    const m = /^(\d{4}-\d\d-\d\d)_(\d\d)-(\d\d)-(\d\d)_(.*)\.SDT$/.exec(file);
    if (!m) return { song: file.replace(/\.SDT$/, ""), time: "" };
    return { song: m[5], time: `${m[1]} ${m[2]}:${m[3]}:${m[4]}` };
  }

  // Storage into the folder, each file with the moment it was written (the
  // host keeps the newest by it); the kept songs not told of yet, newest
  // first, are then marked told.
  async function load(FS, folder) {
    const db = TavriSongs.database();
    FS.mkdirTree(folder);
    let tx = db.transaction("recovered", "readonly");
    const kept = await TavriSongs.request(tx.objectStore("recovered").getAll());
    for (const k of kept) {
      // A record the page did not write is left where it is.
      if (!k || typeof k.name !== "string" || !isSong(k.name) || /[\\/]/.test(k.name) ||
          !(k.bytes instanceof Uint8Array)) {
        continue;
      }
      const path = folder + "/" + k.name;
      FS.writeFile(path, k.bytes);
      const when = k.modified instanceof Date ? k.modified.getTime() : Date.now();
      FS.utime(path, when, when);
      stored.set(k.name, k);
    }
    const untold = [...stored.values()].filter((k) => !k.told);
    untold.sort((a, b) => (a.name < b.name ? 1 : a.name > b.name ? -1 : 0));
    if (untold.length) {
      tx = db.transaction("recovered", "readwrite");
      for (const k of untold) {
        k.told = true;
        tx.objectStore("recovered").put(k);
      }
      await TavriSongs.done(tx);
    }
    return untold.map((k) => ({ file: k.name, bytes: k.bytes, ...describe(k.name) }));
  }

  // Writes what changed in the folder back, in one transaction: a new or
  // changed copy is one to tell of at the next start. Passes go one after
  // another; the promise is kept once this one's write is done.
  function sync(FS, folder) {
    passes = passes.catch(() => {}).then(() => syncOnce(FS, folder));
    return passes;
  }

  async function syncOnce(FS, folder) {
    const db = TavriSongs.database();
    if (!db) return;
    const now = new Map();
    for (const name of FS.readdir(folder)) {
      const path = folder + "/" + name;
      if (isSong(name) && FS.isFile(FS.stat(path).mode)) now.set(name, FS.readFile(path));
    }
    const puts = [...now].filter(([name, bytes]) => !same(stored.get(name)?.bytes, bytes));
    const deletes = [...stored.keys()].filter((name) => !now.has(name));
    if (puts.length === 0 && deletes.length === 0) return;
    const tx = db.transaction("recovered", "readwrite");
    const store = tx.objectStore("recovered");
    const written = [];
    for (const [name, bytes] of puts) {
      const k = { name, bytes, modified: new Date(), told: false };
      store.put(k);
      written.push(k);
    }
    for (const name of deletes) store.delete(name);
    await TavriSongs.done(tx);
    for (const k of written) stored.set(k.name, k);
    for (const name of deletes) stored.delete(name);
  }

  return { load, sync, describe, names: () => [...stored.keys()].sort() };
})();
