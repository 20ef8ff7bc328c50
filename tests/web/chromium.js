// chromium.js -- how every web test starts headless Chromium: the browser found on PATH
// (or $CHROMIUM), WebGL through SwiftShader, nothing fetched from the network, and no
// display: a headless browser needs none, and one named in DISPLAY that is gone (a
// closed session's) leaves its GPU process without WebGL.
'use strict';
const fs = require('fs');
const path = require('path');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const file = path.join(dir, 'chromium');
    if (fs.existsSync(file)) return file;
  }
  throw new Error('no chromium on PATH (scripts/deps --web installs it), or set CHROMIUM');
}

function chromiumArgs() {
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  // Chromium's sandbox refuses to run as root; everyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

function chromiumEnv() {
  const env = {...process.env};
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return env;
}

module.exports = {findChromium, chromiumArgs, chromiumEnv};
