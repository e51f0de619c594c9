// What a page costs the browser, measured from outside: the CPU time and
// the wake-ups (context switches) of Chromium's processes, read from /proc
// for the browser's whole process tree, by the kind of process; and when
// a page first put a picture on its canvas.
import fs from "node:fs";

// The browser's processes: its own and all below it.
function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  for (const todo = [root]; todo.length;) {
    const pid = todo.pop();
    all.push(pid);
    todo.push(...(children.get(pid) || []));
  }
  return all;
}

// The browser's processes by their pid, each with its kind ("browser",
// "renderer", "gpu-process", ...).
export function processKinds(root) {
  const kinds = {};
  for (const pid of processTree(root)) {
    try {
      const type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"));
      kinds[pid] = type ? type[1] : "browser";
    } catch {
      // gone meanwhile
    }
  }
  return kinds;
}

// {kind: {cpu: ns, wakes: context switches}} summed over the threads of
// each kind of process ("browser", "renderer", "gpu-process", ...), and
// "all"; only the processes `counted(pid, kind)` takes, when it is given.
export function sampleProcesses(root, counted = () => true) {
  const kinds = { all: { cpu: 0, wakes: 0 } };
  for (const [pid, kind] of Object.entries(processKinds(root))) {
    if (!counted(pid, kind)) continue;
    let cpu = 0, wakes = 0;
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        cpu += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, "utf8").split(" ")[0]);
        const status = fs.readFileSync(`/proc/${pid}/task/${task}/status`, "utf8");
        wakes += Number(/\nvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]) +
          Number(/nonvoluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
      }
    } catch {
      continue;  // a process or thread that ended meanwhile
    }
    for (const k of [kind, "all"]) {
      kinds[k] = kinds[k] || { cpu: 0, wakes: 0 };
      kinds[k].cpu += cpu;
      kinds[k].wakes += wakes;
    }
  }
  return kinds;
}

// What the browser spent between two samples, a second at a time: CPU as
// a share of one core, wake-ups a second.
export function rates(before, after, seconds) {
  const out = {};
  for (const kind of Object.keys(after)) {
    const b = before[kind] || { cpu: 0, wakes: 0 };
    out[kind] = { cpu: (after[kind].cpu - b.cpu) / 1e9 / seconds, wakes: (after[kind].wakes - b.wakes) / seconds };
  }
  return out;
}

// Makes the page note when it first puts a picture on a canvas, as pixels
// or as an image (window.firstPicture, ms of the page's clock from its
// start).
export async function noteFirstPicture(page) {
  await page.evaluateOnNewDocument(() => {
    for (const call of ["putImageData", "drawImage"]) {
      const original = CanvasRenderingContext2D.prototype[call];
      CanvasRenderingContext2D.prototype[call] = function (...args) {
        if (window.firstPicture === undefined) window.firstPicture = performance.now();
        return original.apply(this, args);
      };
    }
  });
}

export function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}
