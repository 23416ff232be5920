'use strict';
// The web-share screen end to end: the harness puts two files in the outbox and opens the
// web-share screen from it; chromium visits the page and waits; the screen's Accept button lets
// it in, and a download arrives byte for byte; a second visit is turned away with the screen's
// Decline button; leaving the screen gives the server back to the settings.
//   node web_send_page_e2e.cjs <harness> <node prefix> <artifact dir> <chromium>
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { check, freePort, startHarness, launchChromium, run, cleanUp } = require('./harness_driver.cjs');

const [harnessPath, nodePrefix, artifactDir, chromiumPath] = process.argv.slice(2);
const { chromium } = require(path.join(nodePrefix, 'node_modules', 'playwright-core'));

async function main() {
  fs.mkdirSync(artifactDir, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-send-page-e2e-'));
  const binary = crypto.randomBytes(1024 * 1024 + 5);
  const files = { 'holiday.bin': binary, 'notes.txt': Buffer.from('Grüße\n') };
  const paths = Object.entries(files).map(([name, content]) => {
    const file = path.join(work, name);
    fs.writeFileSync(file, content);
    return file;
  });

  const port = await freePort();
  const home = path.join(work, 'home');
  fs.mkdirSync(home);
  const harness = startHarness(harnessPath, [String(port), 'Desk', ...paths], {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    QT_QPA_PLATFORM: 'offscreen',
  });
  const [, sharedPort] = await harness.next('ready', 20000);
  check(sharedPort === String(port), 'the screen shares on the stored port, not ' + sharedPort);
  const origin = 'http://127.0.0.1:' + port;
  const context = await launchChromium(chromium, chromiumPath, path.join(work, 'profile'));

  try {
    const page = await context.newPage();
    await page.goto(origin + '/');
    await page.locator('#status', { hasText: 'Waiting...' }).waitFor();
    const [, sessionId, address, ...words] = await harness.next('pending');
    check(address === '127.0.0.1', 'the visit comes from 127.0.0.1, not ' + address);
    check(words.join(' ') === 'Chrome (Linux)', 'the card names the browser, not ' + words.join(' '));
    harness.send('shot ' + path.join(artifactDir, 'screen-request.png'));
    await harness.next('shot');

    // The screen's Accept lets the browser in.
    harness.send('accept ' + sessionId);
    await page.locator('#files-card').waitFor({ state: 'visible' });
    const names = await page.locator('#file-list td.name a').allTextContents();
    check(JSON.stringify(names.slice().sort()) === JSON.stringify(Object.keys(files).sort()), 'the listed names are ' + JSON.stringify(names));
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#file-list a', { hasText: 'holiday.bin' }).click(),
    ]);
    const saved = path.join(work, 'downloaded.bin');
    await download.saveAs(saved);
    check(fs.readFileSync(saved).equals(binary), 'the downloaded bytes equal the shared file');
    await page.screenshot({ path: path.join(artifactDir, 'browser-accepted.png') });
    harness.send('shot ' + path.join(artifactDir, 'screen-accepted.png'));
    await harness.next('shot');

    // A second visit, turned away with the screen's Decline.
    const second = await context.newPage();
    await second.goto(origin + '/');
    const [, declinedId] = await harness.next('pending');
    check(declinedId !== sessionId, 'a new tab is a new visit');
    harness.send('decline ' + declinedId);
    await second.locator('#status', { hasText: 'Rejected' }).waitFor();

    // Leaving gives the server back to the settings, which ask for HTTPS; web share ends.
    harness.send('leave');
    const [, https, share] = await harness.next('left', 10000);
    check(https === 'https=1' && share === 'share=0', 'after leaving the server runs as stored: ' + https + ' ' + share);
    console.log('web-share screen end to end: passed; pictures in ' + artifactDir);
  } finally {
    await cleanUp(context, harness, work);
  }
}

run(main);
