// The song tools' export in a worker: each request runs tavri-export
// (built for the page: tavri-export.js, .wasm, its data files embedded) on
// a fresh instance, as a fresh process would, with the song written into
// its file system: {id, command, song, bytes, output} in, {id, name,
// bytes, status, messages} out.
"use strict";

importScripts("tavri-export.js");

let compiled = null;  // the wasm, compiled once

function instantiate(imports, receive) {
  if (!compiled) compiled = WebAssembly.compileStreaming(fetch("tavri-export.wasm"));
  compiled.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
  return {};
}

onmessage = async (e) => {
  const { id, command, song, bytes, output } = e.data;
  const messages = [];
  try {
    const tool = await TavriExport({
      noInitialRun: true,
      print: (line) => messages.push(line),
      printErr: (line) => messages.push(line),
      instantiateWasm: instantiate,
    });
    tool.FS.mkdirTree("/work");
    tool.FS.writeFile("/work/" + song, bytes);
    const status = tool.callMain([command, "/work/" + song, "/work/" + output, "--data-dir=/data"]);
    const made = status === 0 ? tool.FS.readFile("/work/" + output) : null;
    postMessage({ id, name: output, bytes: made, status, messages }, made ? [made.buffer] : []);
  } catch (error) {
    postMessage({ id, name: output, bytes: null, status: -1, messages: messages.concat(String(error)) });
  }
};
