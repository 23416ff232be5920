'use strict';
// Web share end to end: the harness shares three files on 127.0.0.1; chromium visits the page,
// the visit is accepted, the list shows the names as text, a download arrives byte for byte;
// a second visit is declined; a copied session id used from 127.0.0.2 waits for the user again.
//   node web_share_e2e.cjs <harness> <node prefix> <artifact dir> <chromium>
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { check, freePort, startHarness: startShared, launchChromium, run, cleanUp } = require('./harness_driver.cjs');

const [harnessPath, nodePrefix, artifactDir, chromiumPath] = process.argv.slice(2);
const { chromium } = require(path.join(nodePrefix, 'node_modules', 'playwright-core'));

const hostileName = '<img src=x onerror=alert(1)>.txt';
const hostileAlias = '<b>Sharer</b>';

// The harness: its "pending" lines are queued until the test asks for them.
function startHarness(port, files) {
  return startShared(harnessPath, [String(port), hostileAlias, ...files]);
}

// A prepare-download from another loopback address, as a browser there would send it.
function prepareFrom(localAddress, port, sessionId) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port, localAddress, method: 'POST',
      path: '/api/parcelnet/v2/prepare-download?sessionId=' + encodeURIComponent(sessionId),
    }, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, body }));
    });
    request.on('error', reject);
    request.end();
  });
}

function getFrom(localAddress, port, target) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, localAddress, path: target }, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    }).on('error', reject);
  });
}

async function main() {
  fs.mkdirSync(artifactDir, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'web-share-e2e-'));
  const binary = crypto.randomBytes(3 * 1024 * 1024 + 17);
  const files = {
    'photo data.bin': binary,
    [hostileName]: Buffer.from('not a script\n'),
    'notes.txt': Buffer.from('Grüße aus der Küche\n'),
  };
  const paths = Object.entries(files).map(([name, content]) => {
    const file = path.join(work, name);
    fs.writeFileSync(file, content);
    return file;
  });

  const port = await freePort();
  const harness = startHarness(port, paths);
  await harness.next('ready');
  const origin = 'http://127.0.0.1:' + port;

  const context = await launchChromium(chromium, chromiumPath, path.join(work, 'profile'));
  const dialogs = [];
  const problems = [];
  context.on('page', (page) => {
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
    page.on('pageerror', (error) => problems.push(String(error)));
  });

  try {
    // A visit waits for the user.
    const page = await context.newPage();
    await page.goto(origin + '/');
    await page.locator('#status', { hasText: 'Waiting...' }).waitFor();
    const [, sessionId, address, ...words] = await harness.next('pending');
    const description = words.join(' ');
    check(address === '127.0.0.1', 'the visit comes from 127.0.0.1, not ' + address);
    check(description === 'Chrome (Linux)', 'the browser is described as Chrome (Linux), not ' + description);
    await page.screenshot({ path: path.join(artifactDir, 'waiting.png') });

    // Accepted: the list, every name and the alias as plain text.
    harness.send('accept ' + sessionId);
    await page.locator('#files-card').waitFor({ state: 'visible' });
    const names = await page.locator('#file-list td.name a').allTextContents();
    check(JSON.stringify(names) === JSON.stringify(Object.keys(files)), 'the listed names are ' + JSON.stringify(names));
    check(await page.locator('#alias').textContent() === hostileAlias, 'the alias shows as text');
    check(await page.locator('img').count() === 0, 'no element was made from a name');
    check(await page.locator('b').count() === 0, 'no element was made from the alias');
    const headers = await page.locator('thead th').allTextContents();
    check(JSON.stringify(headers) === JSON.stringify(['Name', 'Size']), 'the column titles are ' + JSON.stringify(headers));
    await page.screenshot({ path: path.join(artifactDir, 'list.png') });

    // A download arrives whole under its name.
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#file-list a', { hasText: 'photo data.bin' }).click(),
    ]);
    check(download.suggestedFilename() === 'photo data.bin', 'the download is named ' + download.suggestedFilename());
    const saved = path.join(work, 'downloaded.bin');
    await download.saveAs(saved);
    check(fs.readFileSync(saved).equals(binary), 'the downloaded bytes equal the shared file');
    const [hostileDownload] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('#file-list a').nth(1).click(),
    ]);
    const hostileSaved = path.join(work, 'hostile.txt');
    await hostileDownload.saveAs(hostileSaved);
    check(fs.readFileSync(hostileSaved).equals(files[hostileName]), 'the hostile-named file downloads whole');

    // Reloading with the accepted session is answered at once, without a new visit.
    const before = harness.pendingCount();
    await page.reload();
    await page.locator('#files-card').waitFor({ state: 'visible' });
    check(harness.pendingCount() === before, 'a reload opens no new visit');

    // On a phone-sized screen.
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: path.join(artifactDir, 'list-phone.png') });

    // The same session id from another address is a new visit that waits for the user.
    const copied = prepareFrom('127.0.0.2', port, sessionId);
    const [, otherId, otherAddress] = await harness.next('pending');
    check(otherAddress === '127.0.0.2' && otherId !== sessionId, 'the copied id opens a new visit from 127.0.0.2');
    const fileId = new URL(await page.locator('#file-list a').first().getAttribute('href'), origin).searchParams.get('fileId');
    const stolen = await getFrom('127.0.0.2', port,
      '/api/parcelnet/v2/download?sessionId=' + encodeURIComponent(sessionId) + '&fileId=' + encodeURIComponent(fileId));
    check(stolen === 403, 'a download with a copied id from another address is refused, not ' + stolen);
    harness.send('decline ' + otherId);
    const refused = await copied;
    check(refused.status === 403 && JSON.parse(refused.body).message === 'File transfer rejected.', 'the copied visit is declined');

    // A declined visit shows the rejected text (a new tab holds no session id).
    const second = await context.newPage();
    await second.setViewportSize({ width: 390, height: 844 });
    await second.goto(origin + '/');
    const [, declinedId] = await harness.next('pending');
    harness.send('decline ' + declinedId);
    await second.locator('#status', { hasText: 'Rejected' }).waitFor();
    await second.screenshot({ path: path.join(artifactDir, 'rejected.png') });

    check(dialogs.length === 0, 'no script ran from a name: ' + JSON.stringify(dialogs));
    check(problems.length === 0, 'the page ran without errors: ' + JSON.stringify(problems));
    console.log('web share end to end: passed; screenshots in ' + artifactDir);
  } finally {
    await cleanUp(context, harness, work);
  }
}

run(main);
