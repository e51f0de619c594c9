// The songs folder in the browser's storage (IndexedDB): read into the
// machine's folder as the program starts (a song the program saved there
// meanwhile is not overwritten), filled with the songs that come with the
// page the first time, and written back after the program changed the
// folder. Only .SDT files are kept (the program saves into a temporary
// file and renames it), and every write-back is one transaction, so
// storage always holds whole songs: the old or the new.
"use strict";

const TavriSongs = (() => {
  const dbName = "tavri";
  let db = null;
  let loaded = false;      // storage has been read into the folder
  let stored = new Map();  // name -> Uint8Array, as in storage
  let syncing = false;
  let again = false;
  let changed = () => {};

  const isSong = (name) => /\.sdt$/i.test(name);

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onabort = tx.onerror = () => reject(tx.error);
    });
  }

  // Version 2 adds the store of songs kept unsaved (recovered.js).
  async function open() {
    const r = indexedDB.open(dbName, 2);
    r.onupgradeneeded = () => {
      for (const store of ["songs", "recovered"]) {
        if (!r.result.objectStoreNames.contains(store)) r.result.createObjectStore(store, { keyPath: "name" });
      }
      if (!r.result.objectStoreNames.contains("state")) r.result.createObjectStore("state");
    };
    db = await request(r);
  }

  // Storage into the folder; the first time, the page's songs into both.
  async function load(FS, folder, seedFolder) {
    await open();
    let tx = db.transaction(["songs", "state"], "readonly");
    const songs = await request(tx.objectStore("songs").getAll());
    const filled = await request(tx.objectStore("state").get("filled"));
    if (!filled) {
      tx = db.transaction(["songs", "state"], "readwrite");
      for (const name of FS.readdir(seedFolder)) {
        if (!isSong(name)) continue;
        const song = { name, bytes: FS.readFile(seedFolder + "/" + name), modified: new Date() };
        tx.objectStore("songs").put(song);
        songs.push(song);
      }
      tx.objectStore("state").put(true, "filled");
      await done(tx);
    }
    FS.mkdirTree(folder);
    for (const s of songs) {
      stored.set(s.name, s.bytes);
      if (!has(FS, folder, s.name)) FS.writeFile(folder + "/" + s.name, s.bytes);
    }
    loaded = true;
    changed();
    await sync(FS, folder);  // what the program saved before storage was read
  }

  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // The songs of the folder now.
  function folderSongs(FS, folder) {
    const now = new Map();
    for (const name of FS.readdir(folder)) {
      if (!isSong(name)) continue;
      const path = folder + "/" + name;
      if (!FS.isFile(FS.stat(path).mode)) continue;
      now.set(name, FS.readFile(path));
    }
    return now;
  }

  // Writes what changed in the folder back, in one transaction.
  async function sync(FS, folder) {
    if (!loaded) return;
    if (syncing) {
      again = true;
      return;
    }
    const now = folderSongs(FS, folder);
    const puts = [...now].filter(([name, bytes]) => !same(stored.get(name), bytes));
    const deletes = [...stored.keys()].filter((name) => !now.has(name));
    if (puts.length === 0 && deletes.length === 0) return;
    syncing = true;
    try {
      const tx = db.transaction("songs", "readwrite");
      const store = tx.objectStore("songs");
      for (const [name, bytes] of puts) store.put({ name, bytes, modified: new Date() });
      for (const name of deletes) store.delete(name);
      await done(tx);
      stored = now;
      changed();
    } finally {
      syncing = false;
    }
    if (again) {
      again = false;
      await sync(FS, folder);
    }
  }

  // A file from the computer into the folder (and so into storage).
  async function add(FS, folder, file) {
    const name = file.name.replace(/^.*[\\/]/, "");
    return addBytes(FS, folder, name, new Uint8Array(await file.arrayBuffer()));
  }

  // Whether the folder holds a song of this name, in any case.
  function has(FS, folder, name) {
    return FS.readdir(folder).some((old) => old.toUpperCase() === name.toUpperCase());
  }

  // Marks the folder changed whenever the program (or the page) writes,
  // renames or removes a file in it, by way of the file system's own
  // calls; `onChange` runs then, to have the change written back.
  function watch(FS, folders, onChange) {
    const inside = (path) => folders.some((f) => String(path).startsWith(f + "/"));
    for (const call of ["close", "rename", "unlink"]) {
      const original = FS[call];
      FS[call] = function (...args) {
        const target = call === "close" ? args[0] && args[0].path : args[0];
        const written = call !== "close" || (args[0] && args[0].flags & 3);  // opened to write
        const result = original.apply(this, args);
        if (written && (inside(target) || (call === "rename" && inside(args[1])))) onChange(target);
        return result;
      };
    }
  }

  async function addBytes(FS, folder, name, bytes) {
    if (!isSong(name) || /[\\/]/.test(name)) throw new Error(name + " is no .SDT song");
    // A song of the same name in another case is replaced, as DOS sees one name.
    for (const old of FS.readdir(folder)) {
      if (old.toUpperCase() === name.toUpperCase() && old !== name) FS.unlink(folder + "/" + old);
    }
    FS.writeFile(folder + "/" + name, bytes);
    await sync(FS, folder);
    return name;
  }

  return {
    load,
    sync,
    add,
    addBytes,
    has,
    watch,
    loaded: () => loaded,
    database: () => db,
    request,
    done,
    names: () => [...stored.keys()].sort(),
    bytes: (name) => stored.get(name),
    all: () => [...stored].sort().map(([name, bytes]) => ({ name, bytes, modified: new Date() })),
    onChange: (f) => { changed = f; },
  };
})();
