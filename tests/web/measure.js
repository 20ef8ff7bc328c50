#!/usr/bin/env node
// measure.js [RUNS] -- the web edition's goals, measured in headless Chromium (not a
// test: it prints numbers). For each game: the files a visitor loads, the time from the
// start of the page's load to its first frame (median of RUNS loads), and the frame rate
// over five seconds of play, from which the mean game tick follows: Kelvo ticks once per
// frame; prismat's 0.03 s gate and Kelvo2004's 25 ms cut open at the first frame after
// their interval, on average half a frame late.
'use strict';
const fs = require('fs');
const path = require('path');
const {Session, frames, sleep, tap, waitFor} = require('./harness');

const games = [
  {name: 'prismat', interval: 0.030, start: ' '},
  {name: 'Kelvo2004', interval: 0.025},
  {name: 'Kelvo'},
];
const runs = Number(process.argv[2] || 5);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const dir = process.env.TRILOGY_WEB_DIR;
  const session = await Session.open();
  try {
    for (const g of games) {
      const files = [`${g.name}.html`, `${g.name}.js`, `${g.name}.wasm`, `${g.name}.data`, 'game.js', 'page.css']
          .filter((f) => fs.existsSync(path.join(dir, f)));
      const bytes = files.reduce((n, f) => n + fs.statSync(path.join(dir, f)).size, 0);
      const firsts = [];
      let fps = 0;
      for (let i = 0; i < runs; i++) {
        const page = await session.page(`${g.name}.html`);
        await waitFor(() => frames(page).then((n) => n > 0), 10000);
        firsts.push(await page.evaluate(() => Module.trilogyFirstFrame));
        if (i === runs - 1) {
          if (g.start) await tap(page, g.start);
          await sleep(1000);
          const a = await frames(page);
          await sleep(5000);
          fps = ((await frames(page)) - a) / 5;
        }
        await page.close();
      }
      let line = `${g.name}: ${(bytes / 1e6).toFixed(3)} MB in ${files.join(' ')}; ` +
                 `first frame ${median(firsts).toFixed(0)} ms after the load started ` +
                 `(median of ${runs}: ${firsts.map((x) => x.toFixed(0)).join(' ')}); ${fps.toFixed(1)} frames/s`;
      if (g.interval) {
        line += `; mean tick ${(1000 * (g.interval + 0.5 / fps)).toFixed(1)} ms ` +
                `(${(1 / (g.interval + 0.5 / fps)).toFixed(1)}/s, at most ${(1 / g.interval).toFixed(1)}/s)`;
      } else {
        line += ' = ticks/s (20 is full rate)';
      }
      console.log(line);
    }
  } finally {
    await session.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
