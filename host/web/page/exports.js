// Exports of the song in the editor, by the song tools' own export
// (tools/export, built for the page as tavri-export.wasm) in a worker of
// its own: the bytes tavri-export writes for the same song. The song is
// the copy the editor last handed over (what a save would write), under
// its name, or TAVRI for a song that has none.
"use strict";

const TavriExports = (() => {
  const kinds = {
    midi: { extension: "mid", type: "audio/midi" },
    musicxml: { extension: "musicxml", type: "application/vnd.recordare.musicxml+xml" },
    wav: { extension: "wav", type: "audio/wav" },
    vgm: { extension: "vgm", type: "application/octet-stream" },
  };
  let worker = null;
  let next = 1;
  const waiting = new Map();  // id -> {resolve, reject}

  function start() {
    if (worker) return;
    worker = new Worker("export-worker.js");
    worker.onmessage = (e) => {
      const w = waiting.get(e.data.id);
      waiting.delete(e.data.id);
      if (w) w.resolve(e.data);
    };
    worker.onerror = (e) => {
      for (const w of waiting.values()) w.reject(new Error(e.message || "the export stopped"));
      waiting.clear();
      worker = null;
    };
  }

  // {name, bytes, status, messages} of the export `kind` of a song file's
  // bytes named `name` (without .SDT).
  function make(kind, name, bytes) {
    start();
    const id = next++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage({ id, command: kind, song: name + ".SDT", bytes,
        output: name + "." + kinds[kind].extension });
    });
  }

  async function exportSong(kind) {
    const song = window.tavri.song;
    if (!song) {
      window.tavri.say("nothing to export: the song in the editor is new and empty");
      return null;
    }
    const name = song.name || "TAVRI";
    window.tavri.say("exporting " + name + " as " + kind + "…");
    const result = await make(kind, name, song.bytes);
    if (result.status !== 0) {
      window.tavri.say("the export failed: " + (result.messages.join(" ") || "status " + result.status));
      return result;
    }
    window.tavri.download(result.name, result.bytes, kinds[kind].type);
    window.tavri.say("exported " + result.name);
    return result;
  }

  document.getElementById("export").addEventListener("click", () => {
    exportSong(document.getElementById("export-kind").value).catch((e) => {
      window.tavri.say("the export failed: " + e.message);
    });
  });

  return { make, exportSong, kinds };
})();
