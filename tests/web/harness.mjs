// What the browser tests share: build/web/ served on 127.0.0.1 by a server
// of their own, Debian's Chromium headless with WebGL 2 on SwiftShader, the
// page's console dump collected, the native harness run beside it, and a
// small PNG reader for the harness's screenshots.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
export const webDir = process.env.VELMAROND_WEB_DIR || path.join(root, "build/web");
export const simPath = process.env.VELMAROND_SIM || path.join(root, "build/release/velmarond-sim");
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".wav": "audio/wav", ".png": "image/png", ".webmanifest": "application/manifest+json" };

// A copy of build/web/ in `dir` as `scripts/web --dist` packs the site: each
// file over 1 KB but the icons with its brotli and gzip copies beside it. The
// tests' own, so that they do not share build/site/ with another test
// building it meanwhile.
export function compressedSite(dir) {
  fs.mkdirSync(dir, { recursive: true });
  for (const name of fs.readdirSync(webDir)) {
    const raw = fs.readFileSync(path.join(webDir, name));
    fs.writeFileSync(path.join(dir, name), raw);
    if (raw.length <= 1024 || name.endsWith(".png")) continue;
    fs.writeFileSync(path.join(dir, name + ".gz"), zlib.gzipSync(raw, { level: 9 }));
    fs.writeFileSync(path.join(dir, name + ".br"), zlib.brotliCompressSync(raw, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
    }));
  }
  return dir;
}

// The folder with `scripts/web --dist` writes the pre-compressed site to.
export function siteDir() {
  const sites = path.join(root, "build/site");
  const names = fs.existsSync(sites) ? fs.readdirSync(sites) : [];
  if (names.length !== 1) throw new Error(`build/site holds ${names.length} sites, not one`);
  return path.join(sites, names[0]);
}

// Serves build/web/ (or `dir`). With `encoded`, a file's .br or .gz beside
// it is sent in its place with its Content-Encoding to a browser that takes
// it, as scripts/serve-web.py does. `files` answers some names otherwise: a
// Buffer is sent as that file, null is a 404.
export async function serve({ dir = webDir, encoded = false, files = {} } = {}) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const name = url.pathname === "/" ? "index.html" : path.basename(url.pathname);
    const type = types[path.extname(name)] || "application/octet-stream";
    if (Object.hasOwn(files, name)) {
      if (files[name] === null) {
        res.writeHead(404);
        res.end();
      } else {
        res.writeHead(200, { "Content-Type": type });
        res.end(files[name]);
      }
      return;
    }
    const accepted = (req.headers["accept-encoding"] || "").split(",").map((e) => e.split(";")[0].trim());
    let file = path.join(dir, name);
    const headers = { "Content-Type": type };
    if (encoded) {
      for (const [encoding, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
        if (accepted.includes(encoding) && fs.existsSync(file + suffix)) {
          file += suffix;
          headers["Content-Encoding"] = encoding;
          break;
        }
      }
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, headers);
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

// `options` go to puppeteer's launch as well (a userDataDir of its own, say).
// Headless Chromium given SwiftShader takes it for a GPU: it composites the
// page and rasterizes on it as well as drawing WebGL. With `noGpu` (by
// default where VELMAROND_NO_GPU=1) it starts as on a desktop with no usable
// GPU instead (--disable-gpu): WebGL still on SwiftShader, the compositing
// and rasterizing in software. The benchmarks measure both ways.
export async function launch({ noGpu = process.env.VELMAROND_NO_GPU === "1", ...options } = {}) {
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--window-size=1000,800"];
  if (noGpu) args.push("--disable-gpu");
  // Chromium's sandbox refuses to start as root; as anyone else it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: chromium, headless: true, args, ...options });
}

// Opens the page with `query`, collecting the console: the dump's lines
// (the log lines that are JSON objects) and everything else. `beforeScripts`,
// if given, runs in the page before any of its own scripts; `page`, if
// given, is opened in place of a new one.
export async function open(browser, base, query, beforeScripts, page) {
  page = page || await browser.newPage();
  if (beforeScripts) await page.evaluateOnNewDocument(beforeScripts);
  await page.setViewport({ width: 1000, height: 800 });
  const dump = [];
  const other = [];
  page.on("console", (m) => {
    const text = m.text();
    if (m.type() === "log" && text.startsWith("{")) dump.push(text + "\n");
    else other.push(`${m.type()}: ${text}`);
  });
  page.on("pageerror", (e) => other.push(`pageerror: ${e}`));
  await page.goto(base + "?" + new URLSearchParams(query).toString());
  return { page, dump, other };
}

export async function waitEnded(page, timeout = 120000) {
  await page.waitForFunction(() => document.body.dataset.state === "ended", { timeout });
}

export function sim(args) {
  return execFileSync(simPath, args, { maxBuffer: 1 << 30 });
}

// 8-bit RGBA or RGB PNG, not interlaced: what the harness writes.
export function readPng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8;
  let width = 0, height = 0, colourType = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString("latin1", pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error("unsupported PNG");
      colourType = data[9];
    } else if (type === "IDAT") {
      idat.push(data);
    }
    pos += 12 + len;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error("unsupported PNG colour type " + colourType);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0;
      const b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p;
      switch (filter) {
        case 0: p = 0; break;
        case 1: p = a; break;
        case 2: p = b; break;
        case 3: p = (a + b) >> 1; break;
        case 4: {
          const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: throw new Error("bad PNG filter " + filter);
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return { width, height, rgba: out };
}

// Run in the page before its own scripts: each chunk of sound the game hands
// the page (Module.queueAudio) with the frame it is of (one more than the
// dump's lines so far: a frame's sound is handed before its line), the time
// of the first dump line and of the runtime's start, and for each time the
// page asks for the track whether its first frame had been drawn by then.
export function watchSound() {
  const sound = { chunks: [], frames: 0, trackAsked: [], firstLineMs: null, readyMs: null };
  window.velmarondSound = sound;
  const log = console.log;
  console.log = function (text, ...rest) {
    if (typeof text === "string" && text.startsWith("{")) {
      if (sound.frames++ === 0) sound.firstLineMs = performance.now();
    }
    return log.call(this, text, ...rest);
  };
  const fetchOf = window.fetch;
  window.fetch = function (input, ...rest) {
    if (String(input instanceof Request ? input.url : input).endsWith("enter.wav"))
      sound.trackAsked.push(document.body.dataset.firstFrame !== undefined);
    return fetchOf.call(this, input, ...rest);
  };
  let module;
  Object.defineProperty(window, "Module", {
    configurable: true,
    get() { return module; },
    set(m) {
      if (m === module) return;
      module = m;
      if (!m) return;
      const queue = m.queueAudio;
      m.queueAudio = function (samples) {
        sound.chunks.push({ frame: sound.frames + 1, samples: Array.from(samples) });
        return queue.call(this, samples);
      };
      const ready = m.onRuntimeInitialized;
      m.onRuntimeInitialized = function () {
        sound.readyMs = performance.now();
        if (ready) return ready.call(this);
      };
    },
  });
}

// Opens the page as on a first visit, in a profile of its own (no cache, no
// service worker), with watchSound in it and the network watched: `requests`
// in the order they were sent, each with its URL and, once finished, the
// bytes it took on the wire (compressed, with its headers).
export async function coldLoad(browser, base, query) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  const requests = [];
  const byId = new Map();
  let settle = () => {};
  cdp.on("Network.requestWillBeSent", (e) => {
    if (byId.has(e.requestId)) return;
    const r = { url: e.request.url, bytes: null, done: false };
    byId.set(e.requestId, r);
    requests.push(r);
  });
  const finish = (id, bytes) => {
    const r = byId.get(id);
    if (!r) return;
    r.bytes = bytes;
    r.done = true;
    settle();
  };
  cdp.on("Network.loadingFinished", (e) => finish(e.requestId, e.encodedDataLength));
  cdp.on("Network.loadingFailed", (e) => finish(e.requestId, 0));
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  const opened = await open(browser, base, query, watchSound, page);
  return {
    ...opened,
    requests,
    // What was sent before the track was asked for (the page asks for it in
    // the frame it first draws), once each of those has finished.
    async bytesBeforeTrack() {
      const track = requests.findIndex((r) => r.url.endsWith("/enter.wav"));
      const early = track < 0 ? requests.slice() : requests.slice(0, track);
      while (!early.every((r) => r.done)) await new Promise((resolve) => { settle = resolve; });
      return { requests: early, bytes: early.reduce((sum, r) => sum + r.bytes, 0) };
    },
    async close() {
      await context.close();
    },
  };
}
