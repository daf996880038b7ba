// The page around the game: its query as the game's arguments, the canvas
// scaled to the window with 4:3 kept, the pointer lock and the sound started
// by a click, the seed and the end of the game shown, and the game's sound
// played through the Web Audio API (sound.js).
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const query = new URLSearchParams(location.search);
  const args = [];
  if (query.has("seed")) args.push("--seed", query.get("seed"));
  if (query.has("script")) args.push("--script", query.get("script"));
  if (query.has("frames")) args.push("--frames", query.get("frames"));
  if (query.get("dump") === "1") args.push("--dump");
  if (query.get("times") === "1") args.push("--times");
  if (query.get("live") === "1") args.push("--live");

  // As large as the window allows under the lines of text, whatever they
  // wrap to, 4:3 kept; the whole screen in fullscreen.
  const frame = document.getElementById("frame");
  function fit() {
    let lines = 0;
    if (document.fullscreenElement !== frame) {
      for (const e of document.querySelectorAll("main > p"))
        if (!e.hidden) lines += e.offsetHeight + 4;
      lines += 8;
    }
    const scale = Math.max(0.1, Math.min(innerWidth / 800, (innerHeight - lines) / 600));
    canvas.style.width = Math.floor(800 * scale) + "px";
    canvas.style.height = Math.floor(600 * scale) + "px";
  }
  addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  // A touch screen alone cannot play: no fine pointer anywhere (a mouse, a
  // pen, a touchpad) is taken for a phone or a tablet without a keyboard.
  if (matchMedia("(pointer: coarse)").matches && !matchMedia("(any-pointer: fine)").matches)
    document.getElementById("touch").hidden = false;
  fit();

  // The game's sound (sound.js): started by the player's first click.
  const startAudio = window.VelmarondSound.start;

  window.Module = {
    canvas: canvas,
    arguments: args,
    showSeed: function (seed) {
      document.getElementById("seed-text").textContent = "arena seed " + seed;
      document.body.dataset.seed = String(seed);
    },
    showPaused: function (paused) {
      document.body.dataset.paused = paused ? "1" : "0";
      const over = document.getElementById("over");
      if (document.body.dataset.state === "ended") return;
      over.textContent = paused ? "Paused: click the picture to go on." : "";
      over.hidden = !paused;
    },
    showGameOver: function (line) {
      const over = document.getElementById("over");
      over.textContent = line;
      over.hidden = false;
      document.body.dataset.state = "ended";
      if (document.pointerLockElement) document.exitPointerLock();
    },
    queueAudio: window.VelmarondSound.queue,
    // The game's stderr: the arena's seed is news, anything else a warning.
    printErr: function (text) {
      if (/^velmarond: arena seed \d+$/.test(text)) console.info(text);
      else console.warn(text);
    },
    onRuntimeInitialized: function () { document.body.dataset.state = "running"; },
    // The track is not needed for the first frame: fetched once it is drawn,
    // and handed to the game, which plays it from then on; a track that does
    // not come leaves the effects alone (the game says so).
    onFirstFrame: function () {
      fetch("enter.wav").then(function (response) {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      }).then(function (file) {
        const bytes = new Uint8Array(file);
        const at = Module._malloc(Math.max(1, bytes.length));
        if (!at) throw new Error("not enough memory");
        Module.HEAPU8.set(bytes, at);
        Module.ccall("velmarond_web_track", null, ["number", "number", "string"], [at, bytes.length, ""]);
        Module._free(at);
      }).catch(function (e) {
        Module.ccall("velmarond_web_track", null, ["number", "number", "string"], [0, 0, e.message || String(e)]);
      }).finally(keepOffline);
    },
  };

  // The seed field: empty is any seed, a whole number from 0 to 2^32 - 1 is
  // that arena, anything else is refused here (undefined, the message shown).
  const field = document.getElementById("seed-field");
  const seedError = document.getElementById("seed-error");
  function chosenSeed() {
    const text = field.value.trim();
    if (text === "" && !field.validity.badInput)
      return crypto.getRandomValues(new Uint32Array(1))[0];
    if (/^[0-9]{1,10}$/.test(text) && Number(text) <= 4294967295) return Number(text);
    return undefined;
  }
  function showSeedError(text) {
    seedError.textContent = text;
    seedError.hidden = text === "";
    fit();
  }
  field.addEventListener("input", function () { showSeedError(""); });
  // What is typed into the field is not the game's (a minus is not the
  // volume): taken before the game's own listeners on the window see it.
  addEventListener("keydown", function (e) {
    if (e.target !== field) return;
    e.stopImmediatePropagation();
    if (e.key === "Enter") document.getElementById("new").click();
  }, true);

  // Another arena without leaving the page: the game in play ends and one of
  // the chosen seed (or any) starts, played by the player.
  document.getElementById("new").addEventListener("click", function () {
    if (!Module.velmarondGame || !Module._velmarond_new_arena) return;
    const seed = chosenSeed();
    if (seed === undefined) {
      showSeedError("A seed is a whole number from 0 to 4294967295, or empty for any.");
      field.focus();
      return;
    }
    showSeedError("");
    const over = document.getElementById("over");
    over.hidden = true;
    over.textContent = "";
    document.body.dataset.state = "running";
    document.body.dataset.paused = "0";
    if (!Module._velmarond_new_arena(Module.velmarondGame, seed)) return;
    startAudio();
    canvas.requestPointerLock();
    canvas.focus();
  });

  // The picture's frame to the whole screen and back.
  const fullscreen = document.getElementById("fullscreen");
  if (!frame.requestFullscreen) fullscreen.hidden = true;
  fullscreen.addEventListener("click", function () {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return;
    }
    frame.requestFullscreen().then(function () {
      startAudio();
      canvas.focus();
    }, function () {});
  });

  // After the first visit the page starts without the network: the service
  // worker keeps its files, and is only asked for once the page has loaded
  // and the track has come or failed to (it fetches every file again, which
  // must not slow the first frame nor the track).
  function keepOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    const register = function () {
      navigator.serviceWorker.register("sw.js").catch(function (e) {
        console.warn("velmarond: the page cannot be kept for offline: " + e);
      });
    };
    if (document.readyState === "complete") register();
    else addEventListener("load", register);
  }

  canvas.addEventListener("click", function () {
    startAudio();
    if (document.body.dataset.state !== "ended" && document.pointerLockElement !== canvas)
      canvas.requestPointerLock();
    canvas.focus();
  });
})();
