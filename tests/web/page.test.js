// page.test.js -- the pages around the games: the index, and a browser without WebGL
'use strict';
const assert = require('node:assert/strict');
const {test, before, after} = require('node:test');
const {Session, sleep} = require('./harness');

let session;
before(async () => { session = await Session.open(); });
after(async () => { if (session) await session.close(); });

test('the index links the three games with their screenshots', async () => {
  const page = await session.page('index.html');
  const links = await page.$$eval('.games a', (as) => as.map((a) => [a.getAttribute('href'),
      a.querySelector('img').naturalWidth > 0]));
  assert.deepEqual(links, [['prismat.html', true], ['Kelvo2004.html', true], ['Kelvo.html', true]]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('without WebGL each page says so and loads no program', async () => {
  for (const game of ['prismat', 'Kelvo2004', 'Kelvo']) {
    const page = await session.page(`${game}.html`, {webgl: false});
    await sleep(300);
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /WebGL/, game);
    assert.equal(await page.evaluate(() => typeof Module), 'undefined', `${game} started anyway`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
});
