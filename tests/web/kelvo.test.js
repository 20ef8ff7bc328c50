// kelvo.test.js -- Kelvo in a page: level 1 cell by cell, pause and resume, Escape
'use strict';
const assert = require('node:assert/strict');
const {test, before, after} = require('node:test');
const {Session, capture, escapeEnds, frames, near, sleep, tap, waitFor} = require('./harness');

// The canvas is the desktop's client area, 792 x 542: cells of 8 pixels, placed as there.
const cellX = (column) => 396 + 8 * (column - 41);
const cellY = (row) => 110 + 8 * row;
const LAND = 0x004D4D, SEA = 0x339900, EDGE = 0x4DB300, CUTTER = 0xE6B3E6;
const RHOMBS = [0xE68000, 0xB30000];  // slots 0 and 1, the two of level 1

// Level 1's field: the land rim and the four interior corner cells as islands; a sea
// cell with land among its eight neighbours is an edge cell, drawn in its own colour.
function isLand(column, row) {
  if (column === 1 || column === 80 || row === 1 || row === 45) return true;
  return (column === 2 || column === 79) && (row === 2 || row === 44);
}
function freshCell(column, row) {
  if (isLand(column, row)) return LAND;
  for (let dx = -1; dx <= 1; dx++) {
    for (let dy = -1; dy <= 1; dy++) if (isLand(column + dx, row + dy)) return EDGE;
  }
  return SEA;
}

let session;
before(async () => { session = await Session.open(); });
after(async () => { if (session) await session.close(); });

test('level 1 shows its field cell by cell, with two rhombs and the cutter', async () => {
  const page = await session.page('Kelvo.html');
  assert.ok(await waitFor(() => frames(page).then((n) => n > 0), 5000), 'no frame drawn');
  assert.equal(await page.title(), 'KELVO');
  const size = await page.$eval('#canvas', (c) => [c.width, c.height]);
  assert.deepEqual(size, [792, 542], 'an 800 x 570 window less its frame');
  await tap(page, ' ');  // pause: the picture holds still while it is read
  await sleep(200);
  const img = await capture(page);
  assert.equal(img.width, 792);

  const strays = [];
  const rhombCells = RHOMBS.map(() => []);
  for (let column = 1; column <= 80; column++) {
    for (let row = 1; row <= 45; row++) {
      const seen = img.at(cellX(column), cellY(row));
      if (near(seen, freshCell(column, row))) continue;
      const slot = RHOMBS.findIndex((c) => near(seen, c));
      if (slot >= 0) rhombCells[slot].push([column, row]);
      else if (!(column === 40 && row === 45 && near(seen, CUTTER))) {
        strays.push(`(${column}, ${row}) #${seen.toString(16)}`);
      }
    }
  }
  assert.deepEqual(strays, [], 'cells neither of the fresh field, nor a rhomb, nor the cutter');
  assert.ok(near(img.at(cellX(40), cellY(45)), CUTTER), 'the cutter starts in column 40 of the bottom rim');
  // A rhomb is a diamond two cells wide and high: up to five cell centres in a 3 x 3 box.
  for (const [slot, cells] of rhombCells.entries()) {
    assert.ok(cells.length >= 1 && cells.length <= 5, `rhomb ${slot} covers ${cells.length} cells`);
    const cols = cells.map((c) => c[0]), rows = cells.map((c) => c[1]);
    assert.ok(Math.max(...cols) - Math.min(...cols) <= 2 && Math.max(...rows) - Math.min(...rows) <= 2);
  }
  await escapeEnds(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('Space pauses and resumes: nothing is drawn while paused, ticks come again after', async () => {
  const page = await session.page('Kelvo.html');
  assert.ok(await waitFor(() => frames(page).then((n) => n > 2), 5000));
  await tap(page, ' ');
  await sleep(200);
  const [a, drawnA] = [await capture(page), await frames(page)];
  await sleep(600);
  const [b, drawnB] = [await capture(page), await frames(page)];
  assert.equal(drawnB, drawnA, 'frames drawn while paused');
  assert.deepEqual(a.rgb, b.rgb, 'the picture changed while paused');

  await tap(page, ' ');
  const moving = await waitFor(async () => {
    const c = await capture(page);
    return c.rgb.some((p, i) => p !== b.rgb[i]);
  }, 3000);
  assert.ok(moving, 'nothing moves after Space again');
  assert.ok((await frames(page)) > drawnB);
  await escapeEnds(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});
