// frame.js -- loads the GL fixture's page in headless Chromium and saves the frame it drew
//
//   node frame.js PAGE_DIR OUT.rgba
//
// Serves PAGE_DIR from loopback, drives Chromium over its DevTools pipe (no packages
// needed) and writes window.fixtureFrame, raw RGBA bottom row first.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {spawn} = require('child_process');
const {findChromium, chromiumArgs, chromiumEnv} = require('../web/chromium');

const [pageDir, out] = process.argv.slice(2);
if (!pageDir || !out) {
  console.error('usage: node frame.js PAGE_DIR OUT.rgba');
  process.exit(2);
}

const dir = path.resolve(pageDir);
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const server = http.createServer((req, res) => {
  const name = path.normalize(decodeURIComponent(req.url.split('?')[0])).replace(/^(\.\.[/\\])+/, '');
  const file = path.join(dir, name === '/' ? 'index.html' : name);
  if (!file.startsWith(dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
  fs.createReadStream(file).pipe(res);
});

function fail(message) {
  console.error('frame.js: ' + message);
  process.exitCode = 1;
  shutdown();
}

let browser = null, profile = null;
function shutdown() {
  server.close();
  clearTimeout(deadline);
  if (!browser) return;
  // The profile goes once the browser has let go of it.
  browser.on('exit', () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
    } catch (e) {
      console.error(`frame.js: ${profile} stays: ${e.message}`);
    }
  });
  // The browser and its helpers are a process group of their own.
  try {
    process.kill(-browser.pid, 'SIGKILL');
  } catch (e) {
    browser.kill('SIGKILL');
  }
}
const deadline = setTimeout(() => fail('no frame within 60 s'), +(process.env.FRAME_TIMEOUT || 60000));

server.listen(0, '127.0.0.1', () => {
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'webgl-fixture-'));
  const args = ['--headless', ...chromiumArgs(), '--remote-debugging-pipe',
                `--user-data-dir=${profile}`, 'about:blank'];
  browser = spawn(findChromium(), args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
                                         detached: true, env: chromiumEnv()});
  browser.on('error', (e) => fail('chromium: ' + e.message));
  let stderr = '';
  browser.stderr.on('data', (d) => { stderr += d; });
  const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
  // A browser that dies at start (its sandbox refused, say) breaks the pipe: say why.
  for (const end of [toBrowser, fromBrowser]) {
    end.on('error', (e) => fail(`chromium's pipe: ${e.message}\n${stderr.slice(-2000)}`));
  }
  let nextId = 1, buffered = '';
  const errors = [];
  const pending = new Map();
  function send(method, params = {}, sessionId) {
    const id = nextId++;
    toBrowser.write(JSON.stringify({id, method, params, sessionId}) + '\0');
    return new Promise((resolve, reject) => pending.set(id, {resolve, reject}));
  }
  fromBrowser.on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      if (process.env.FRAME_DEBUG) console.error(JSON.stringify(message).slice(0, 200));
      buffered = buffered.slice(end + 1);
      if (message.method === 'Runtime.exceptionThrown') {
        errors.push(message.params.exceptionDetails.exception?.description ||
                    message.params.exceptionDetails.text);
      } else if (message.method === 'Runtime.consoleAPICalled') {
        errors.push(message.params.args.map((a) => a.value).join(' '));
      }
      const waiter = pending.get(message.id);
      if (!waiter) continue;
      pending.delete(message.id);
      if (message.error) waiter.reject(new Error(message.error.message));
      else waiter.resolve(message.result);
    }
  });
  (async () => {
    const {targetId} = await send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await send('Target.attachToTarget', {targetId, flatten: true});
    await send('Runtime.enable', {}, sessionId);
    const {errorText} = await send('Page.navigate', {url}, sessionId);
    if (errorText) return fail(`${url}: ${errorText}`);
    for (;;) {
      const {result} = await send('Runtime.evaluate', {
        expression: 'window.fixtureError ? "error:" + window.fixtureError : (window.fixtureFrame || "")',
        returnByValue: true}, sessionId);
      const value = result.value || '';
      if (value.startsWith('error:')) return fail(value.slice(6));
      if (errors.length) return fail('the page says: ' + errors.join('\n'));
      if (value) {
        fs.writeFileSync(out, Buffer.from(value, 'base64'));
        return shutdown();
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  })().catch((e) => fail(e.message + '\n' + stderr));
});
