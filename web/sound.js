// The game's sound in the page: each frame's 24 ms of 16-bit stereo at
// 44100 Hz handed to the audio thread's worklet (sound-worklet.js), which
// queues and plays it at whatever rate the browser's audio context runs. The
// context is made at the player's first click (browsers start sound only
// then), at 44100 Hz if the browser will, at its own rate if not; nothing is
// queued before it runs.
"use strict";

window.VelmarondSound = (function () {
  const rate = 44100;
  let audio = null;
  let node = null;  // once the worklet's module has loaded
  // The tests' tap: a function set before the page's scripts is handed what
  // the worklet plays. Players have none, and the worklet taps nothing.
  const tap = typeof window.velmarondSoundTap === "function" ? window.velmarondSoundTap : null;

  function start() {
    if (audio) {
      if (audio.state === "suspended") audio.resume();
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = new Context({ sampleRate: rate });
    } catch (e) {
      try {
        audio = new Context();  // the worklet resamples to the context's own rate
      } catch (e2) {
        console.warn("velmarond: the page cannot play sound: " + e2);
        return;
      }
    }
    if (!audio.audioWorklet) {
      // An audio worklet needs a secure page (https: or this computer's own).
      console.warn("velmarond: no sound: the browser gives the page no audio worklet (one needs https: or localhost)");
      return;
    }
    const context = audio;
    context.audioWorklet.addModule("sound-worklet.js").then(function () {
      const made = new AudioWorkletNode(context, "velmarond-sound", {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: { inputRate: rate, tap: tap !== null },
      });
      if (tap) made.port.onmessage = function (e) { tap(e.data); };
      made.connect(context.destination);
      node = made;
    }, function (e) {
      console.warn("velmarond: the page's sound cannot start: " + e);
    });
  }

  // One frame's samples (interleaved stereo in the module's memory, which it
  // reuses: copied once here, and the copy's buffer handed to the worklet).
  function queue(samples) {
    if (!node || audio.state !== "running" || samples.length < 2) return;
    const chunk = new Int16Array(samples);
    node.port.postMessage(chunk, [chunk.buffer]);
  }

  // The tests ask the worklet for what it has played so far.
  function flushTap() {
    if (node && tap) node.port.postMessage("flush");
  }

  return {
    start: start,
    queue: queue,
    flushTap: flushTap,
    get context() { return audio; },
    get ready() { return node !== null; },
  };
})();
