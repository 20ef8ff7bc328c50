// platform.test.js -- the web backend's own tests (platform/web/web_test.cpp), run in a
// page of the web build's bin folder; their GoogleTest report comes through the console.
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const {Session, ended, waitFor} = require('./harness');

test('the web backend passes its tests in a page', async () => {
  const session = await Session.open(process.env.TRILOGY_WEB_TESTS_DIR);
  try {
    const page = await session.page('platform_web_tests.html');
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    assert.ok(await waitFor(() => ended(page), 120000, 250), 'the tests did not finish');
    const report = lines.join('\n');
    assert.match(report, /\[  PASSED  \] \d+ tests?\./, report);
    assert.doesNotMatch(report, /\[  FAILED  \]/, report);
    // The message box test writes its one line to the console's error stream.
    assert.deepEqual(page.errors, ['Error: Unable to create window!']);
  } finally {
    await session.close();
  }
});
