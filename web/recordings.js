// The page's recordings: "Save recording" downloads the game in play as the
// desktop game records one (velmarond-SEED.rec), and a recording dropped on
// the page or chosen plays in place of the game, with its own seed. What is
// wrong with a file is one line beside the buttons; the game goes on.
"use strict";

(function () {
  const box = document.getElementById("recordings");
  const save = document.getElementById("save-recording");
  const chooser = document.getElementById("play-recording");
  if (!box || !save || !chooser) return;
  const mostBytes = 64 * 1024 * 1024;  // as the desktop reads one

  // The one line that tells what became of the last save or file.
  const line = document.createElement("span");
  line.id = "recording-line";
  line.setAttribute("role", "status");
  line.style.marginLeft = "1em";
  box.appendChild(line);
  box.style.color = "#777";
  box.style.fontSize = "13px";
  save.style.cssText = "margin-left: 1em; font: inherit; color: #bbb; background: #222;" +
    "border: 1px solid #555; border-radius: 3px; padding: 1px 8px; cursor: pointer;";
  chooser.style.cssText = "margin-left: 1em; font: inherit; color: #bbb;";
  function tell(text) { line.textContent = text; }

  function ready() {
    return window.Module && Module.velmarondGame && Module._velmarond_web_recording;
  }

  save.addEventListener("click", function () {
    if (!ready()) return tell("The game has not started.");
    const at = Module._velmarond_web_recording(Module.velmarondGame);
    if (!at) return tell("This game has no recording to save.");
    const text = Module.UTF8ToString(at);  // a copy: the game goes on writing
    const seed = (/^seed (\d+)$/m.exec(text) || [])[1] || "game";
    const url = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
    const link = document.createElement("a");
    link.href = url;
    link.download = "velmarond-" + seed + ".rec";
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    const frames = text.trimEnd().split("\n").pop().split(" ")[0].split("-").pop();
    tell("Saved " + link.download + " (" + frames + " frames).");
  });

  // The file's bytes as they are, as the desktop reads them.
  async function play(file) {
    if (!ready()) return tell("The game has not started.");
    if (file.size > mostBytes)
      return tell("Cannot play " + file.name + ": larger than 64 MiB, more than any recording needs");
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      return tell("Cannot read " + file.name + ": " + e.message);
    }
    const at = Module._malloc(Math.max(1, bytes.length));
    if (!at) return tell("Cannot play " + file.name + ": not enough memory");
    Module.HEAPU8.set(bytes, at);
    const why = Module.UTF8ToString(
      Module._velmarond_play_recording(Module.velmarondGame, at, bytes.length));
    Module._free(at);
    if (why) return tell("Cannot play " + file.name + ": " + why);
    const over = document.getElementById("over");
    over.hidden = true;
    over.textContent = "";
    document.body.dataset.state = "running";
    document.body.dataset.paused = "0";
    tell("Playing " + file.name + ".");
  }

  chooser.addEventListener("change", function () {
    const file = chooser.files[0];
    chooser.value = "";  // the same file chosen again plays again
    if (file) play(file);
  });

  function carriesFiles(e) {
    return e.dataTransfer && Array.from(e.dataTransfer.types || []).includes("Files");
  }
  document.addEventListener("dragover", function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
  });
  document.addEventListener("drop", function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();  // not the browser's: it would leave the page for the file
    if (e.dataTransfer.files.length > 0) play(e.dataTransfer.files[0]);
  });
})();
