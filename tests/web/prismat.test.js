// prismat.test.js -- prismat in a page: the caption's frame count, the menu to play,
// Escape; its music as xm2wav renders it
'use strict';
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const {test, before, after} = require('node:test');
const {Session, capture, count, escapeEnds, frames, near, sleep, tap, waitFor} = require('./harness');

const SELECTED = 0xFFFF80, HEADLINE = 0xFFFFFF, ENEMY = 0xFF4D4D, LIFE = 0x33E633;

// Life icons are green Z figures in the head-up bar; the separate figures are counted.
function lifeIcons(img) {
  const top = Math.floor(img.height * 2 / 100), bottom = Math.floor(img.height * 5 / 100) + 2;
  let icons = 0, inIcon = false, gap = 0;
  for (let x = 0; x < img.width / 2; x++) {
    const green = count(img, x, top, x + 1, bottom, (p) => near(p, LIFE)) > 0;
    if (green) {
      if (!inIcon) icons++;
      inIcon = true;
      gap = 0;
    } else if (inIcon && ++gap > 3) {
      inIcon = false;
    }
  }
  return icons;
}

let session;
before(async () => { session = await Session.open(); });
after(async () => { if (session) await session.close(); });

test('the title counts frames; the menu leads to level 0; Escape ends', async () => {
  const page = await session.page('prismat.html');
  assert.equal(await page.$eval('#canvas', (c) => `${c.width} x ${c.height}`), '792 x 572');
  // The browser shows the caption's three spaces as one.
  const title = await waitFor(async () => {
    const t = await page.title();
    return /^Ringfall \[\d+ FPS\]$/.test(t) ? t : null;
  }, 5000);
  assert.ok(title, `no frame count in the title: "${await page.title()}"`);
  const fps = Number(/\[(\d+) FPS\]/.exec(title)[1]);
  assert.ok(fps > 0 && fps % 2 === 0, `twice the frames of half a second: ${fps}`);
  assert.ok(await page.evaluate(() => document.activeElement.id === 'canvas'), 'the canvas has the focus');

  const menu = await waitFor(async () => {
    const img = await capture(page);
    return count(img, 0, 0, img.width, img.height, (p) => near(p, SELECTED)) > 20 ? img : null;
  }, 5000);
  assert.ok(menu, 'no menu with NEW GAME highlighted');
  assert.ok(count(menu, 0, menu.height / 5, menu.width, menu.height / 3, (p) => p === HEADLINE) > 100,
            'no headline');

  await tap(page, ' ');
  const play = await waitFor(async () => {
    const img = await capture(page);
    return lifeIcons(img) === 1 ? img : null;
  }, 5000);
  assert.ok(play, 'no play screen with one life');
  assert.equal(count(play, 0, 0, play.width, play.height, (p) => near(p, ENEMY)), 0, 'level 0 has no enemy');

  await escapeEnds(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the music handed to Web Audio from the first key on is xm2wav\'s render', async () => {
  const seconds = 4;
  const wav = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'trilogy-web-')), 'theme.wav');
  execFileSync(process.env.TRILOGY_XM2WAV, ['--seconds', String(seconds), process.env.TRILOGY_THEME_XM, wav]);
  const expected = fs.readFileSync(wav).subarray(44);

  const page = await session.page('prismat.html');
  assert.ok(await waitFor(() => frames(page).then((n) => n > 0), 5000));
  await page.evaluate(() => { Module.trilogyAudioCapture = []; });
  await sleep(300);
  assert.equal(await page.evaluate(() => Module.trilogyAudioCapture.length), 0,
               'sound before the first key press');
  await tap(page, 'ArrowDown');
  const captured = () => page.evaluate(() => Module.trilogyAudioCapture.reduce((n, c) => n + c.length * 2, 0));
  assert.ok(await waitFor(async () => (await captured()) >= expected.length, (seconds + 10) * 1000, 250),
            `only ${await captured()} of ${expected.length} bytes reached Web Audio`);
  const base64 = await page.evaluate(() => {
    const chunks = Module.trilogyAudioCapture;
    const all = new Int16Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    const bytes = new Uint8Array(all.buffer);
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  });
  const got = Buffer.from(base64, 'base64').subarray(0, expected.length);
  const first = got.findIndex((b, i) => b !== expected[i]);
  assert.equal(first, -1, `differs from xm2wav first at frame ${Math.floor(first / 4)} ` +
               `(block ${Math.floor(first / 4 / 884)})`);
  await escapeEnds(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});
