// harness.js -- the web edition in headless Chromium: the static folder served from
// loopback by the edition's own server, a fresh browser profile per test file, the
// canvas captured as the screen shows it, and every console error collected.
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../web/serve.js');
const {findChromium, chromiumArgs, chromiumEnv} = require('./chromium');

const webDir = process.env.TRILOGY_WEB_DIR;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something truthy; the last value otherwise.
async function waitFor(probe, ms, every = 50) {
  const end = Date.now() + ms;
  let value;
  do {
    value = await probe();
    if (value) return value;
    await sleep(every);
  } while (Date.now() < end);
  return value;
}

// PNG as Chromium writes its screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const tag = buf.toString('latin1', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (tag === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) {
        throw new Error('unexpected PNG format');
      }
    } else if (tag === 'IDAT') {
      data.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const rgb = new Uint32Array(width * height);
  let prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = v & 0xFF;
    }
    for (let x = 0; x < width; x++) {
      const o = x * bpp;
      rgb[y * width + x] = (row[o] << 16) | (row[o + 1] << 8) | row[o + 2];
    }
    [prev, row] = [row, prev];
  }
  return {width, height, at: (x, y) => rgb[y * width + x], rgb};
}

// Each channel within `tolerance` of the other colour's.
function near(a, b, tolerance = 2) {
  for (const shift of [16, 8, 0]) {
    if (Math.abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// Pixels in [x0, x1) x [y0, y1) that `pred` accepts; bounds are rounded down.
function count(img, x0, y0, x1, y1, pred) {
  let n = 0;
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(img.height, y1); y++) {
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(img.width, x1); x++) n += pred(img.at(x, y)) ? 1 : 0;
  }
  return n;
}

class Session {
  // Serves `root`, by default the edition's static folder.
  static async open(root = webDir) {
    if (!root || !fs.existsSync(path.join(root, 'game.js'))) {
      throw new Error(`"${root}" holds no web edition: run scripts/web-build`);
    }
    const s = new Session();
    s.server = await serve(root, 0);
    s.base = `http://127.0.0.1:${s.server.address().port}/`;
    s.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'trilogy-chromium-'));
    s.browser = await puppeteer.launch({executablePath: findChromium(), headless: true,
                                        userDataDir: s.profile, args: chromiumArgs(),
                                        env: chromiumEnv()});
    return s;
  }

  // Opens a game's page; `errors` collects what the console reports as errors.
  async page(file, {webgl = true} = {}) {
    const page = await this.browser.newPage();
    await page.setViewport({width: 1000, height: 900});
    page.errors = [];
    page.on('console', (m) => {
      if (m.type() === 'error') page.errors.push(m.text());
    });
    page.on('pageerror', (e) => page.errors.push(e.message));
    if (!webgl) {
      await page.evaluateOnNewDocument(() => {
        const real = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
          return /webgl/.test(kind) ? null : real.call(this, kind, ...rest);
        };
      });
    }
    page.loadStarted = Date.now();
    await page.goto(this.base + file);
    return page;
  }

  async close() {
    if (this.browser) await this.browser.close();
    if (this.server) this.server.close();
    fs.rmSync(this.profile, {recursive: true, force: true});
  }
}

// The canvas as the screen shows it.
async function capture(page) {
  const box = await (await page.$('#canvas')).boundingBox();
  const png = await page.screenshot({clip: box, type: 'png'});
  return decodePng(png);
}

const frames = (page) => page.evaluate(() => (window.Module && Module.trilogyFrames) || 0);
const ended = (page) => page.evaluate(() => document.body.dataset.ended === 'yes');

// A key pressed as a person does: down, a moment, up.
async function tap(page, key, holdMs = 100) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

// Escape ends the game and the page says so.
async function escapeEnds(page) {
  await tap(page, 'Escape');
  assert.ok(await waitFor(() => ended(page), 5000), 'the game still runs after Escape');
  const status = await page.$eval('#status', (e) => e.textContent);
  assert.match(status, /ended.*reload/i);
}

module.exports = {Session, capture, count, decodePng, ended, escapeEnds, frames, near, sleep, tap,
                  waitFor};
