// kelvo2004.test.js -- Kelvo2004 in a page: its textured field, one ball and the HUD
'use strict';
const assert = require('node:assert/strict');
const {test, before, after} = require('node:test');
const {Session, capture, count, escapeEnds, frames, sleep, waitFor} = require('./harness');

const R = (p) => p >> 16, G = (p) => (p >> 8) & 0xFF, B = (p) => p & 0xFF;
const hud = (p) => R(p) <= 2 && G(p) >= 250 && Math.abs(B(p) - 128) <= 2;
const grass = (p) => G(p) > R(p) + 30 && G(p) > B(p) + 30;
const ballRed = (p) => R(p) > 90 && R(p) > 2 * G(p) + 20 && R(p) > 2 * B(p) + 20;

// Separate red blobs of a ball's size.
function balls(img) {
  const seen = new Uint8Array(img.width * img.height);
  let n = 0;
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) {
      if (seen[y * img.width + x] || !ballRed(img.at(x, y))) continue;
      let size = 0;
      const stack = [[x, y]];
      seen[y * img.width + x] = 1;
      while (stack.length) {
        const [cx, cy] = stack.pop();
        size++;
        for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]]) {
          if (nx < 0 || ny < 0 || nx >= img.width || ny >= img.height) continue;
          if (seen[ny * img.width + nx] || !ballRed(img.at(nx, ny))) continue;
          seen[ny * img.width + nx] = 1;
          stack.push([nx, ny]);
        }
      }
      if (size >= 6) n++;
    }
  }
  return n;
}

let session;
before(async () => { session = await Session.open(); });
after(async () => { if (session) await session.close(); });

test('the textured field with one ball and the HUD; it stands still without the focus; Escape ends', async () => {
  const page = await session.page('Kelvo2004.html');
  assert.equal(await page.$eval('#canvas', (c) => `${c.width} x ${c.height}`), '392 x 298',
               'a 400 x 326 window less its frame');
  const img = await waitFor(async () => {
    const c = await capture(page);
    return balls(c) === 1 ? c : null;
  }, 10000);
  assert.ok(img, 'no field with one ball');
  assert.equal(await page.title(), 'Kelvo на конкурс-3 Кодер: Marwen');
  const w = img.width, h = img.height;
  // Level, score and lives along the bottom, the percentage at the top left.
  assert.ok(count(img, 0, h * 9 / 10, w / 4, h, hud) > 30, 'level');
  assert.ok(count(img, w / 3, h * 9 / 10, w * 2 / 3, h, hud) > 30, 'score');
  assert.ok(count(img, w * 5 / 6, h * 9 / 10, w, h, hud) > 30, 'lives');
  assert.ok(count(img, 0, 0, w / 6, h / 9, hud) > 20, 'percentage');
  // The field fills the middle 1/1.3 of the view: grass pictures over the land.
  const field = count(img, w * 0.12, h * 0.12, w * 0.88, h * 0.88, grass);
  assert.ok(field > 500, `grass on ${field} pixels`);

  // The page losing the focus deactivates the game: no frame runs until it comes back.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await sleep(200);
  const stopped = await frames(page);
  await sleep(500);
  assert.equal(await frames(page), stopped, 'frames ran while the page had no focus');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.ok(await waitFor(async () => (await frames(page)) > stopped + 5, 3000), 'no frames after the focus came back');
  await escapeEnds(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});
