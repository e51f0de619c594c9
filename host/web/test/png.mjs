// PNG pictures as the headless runner writes them (8-bit RGB or RGBA, or
// palette indices of 1 to 8 bits), read into 8-bit RGB.
import fs from "node:fs";
import zlib from "node:zlib";

export function readPng(file) {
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
