// Plays the machine's 48 kHz stereo sound as the page hands it over: a
// queue of blocks, started once a little is buffered, and cut back when
// the machine ran far ahead (a stall of the audio thread).
"use strict";

const startFrames = 3840;  // 80 ms buffered before sound starts
const mostFrames = 19200;  // 400 ms: more is cut back to startFrames

class TavriSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];     // Float32Array, interleaved left and right
    this.offset = 0;      // frames of blocks[0] played
    this.queued = 0;      // frames queued
    this.playing = false;
    this.port.onmessage = (e) => {
      this.blocks.push(e.data);
      this.queued += e.data.length / 2;
      while (this.queued > mostFrames && this.blocks.length > 1) {
        const b = this.blocks.shift();
        this.queued -= b.length / 2 - this.offset;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || outputs[0][0];
    if (!this.playing && this.queued >= startFrames) this.playing = true;
    for (let i = 0; i < left.length; i++) {
      if (!this.playing || this.blocks.length === 0) {
        left[i] = right[i] = 0;
        this.playing = false;
        continue;
      }
      const b = this.blocks[0];
      left[i] = b[2 * this.offset];
      right[i] = b[2 * this.offset + 1];
      this.queued--;
      if (++this.offset * 2 >= b.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    return true;
  }
}

registerProcessor("tavri-sound", TavriSound);
