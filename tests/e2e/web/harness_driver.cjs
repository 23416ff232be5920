'use strict';
// What the browser tests share: checks, a free port, a harness that prints lines and takes
// commands, and Debian's chromium started headless.
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const readline = require('readline');

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
    probe.on('error', reject);
  });
}

// A harness program: its lines are queued until the test asks for one by its first word.
function startHarness(program, args, env = process.env) {
  const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'], env });
  const lines = [];
  const waiters = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    lines.push(line);
    while (waiters.length) waiters.shift()();
  });
  const next = (prefix, timeoutMs = 15000) => new Promise((resolve, reject) => {
    const deadline = setTimeout(() => reject(new Error('no "' + prefix + '" line from the harness')), timeoutMs);
    const look = () => {
      const index = lines.findIndex((line) => line === prefix || line.startsWith(prefix + ' '));
      if (index >= 0) {
        clearTimeout(deadline);
        resolve(lines.splice(index, 1)[0].split(' '));
      } else {
        waiters.push(look);
      }
    };
    look();
  });
  const send = (line) => child.stdin.write(line + '\n');
  const pendingCount = () => lines.filter((line) => line.startsWith('pending ')).length;
  return { child, next, send, pendingCount };
}

// Chromium from the system, headless, with a profile of its own; it never fetches a browser.
function launchChromium(chromium, executablePath, profileDir) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
    acceptDownloads: true,
    viewport: { width: 1100, height: 700 },
  });
}

// Runs a test's main function; any failure ends the process with status 1.
function run(main) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

// Ends what a test started: the browser, the harness and its working folder.
async function cleanUp(context, harness, work) {
  await context.close();
  harness.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
}

module.exports = { check, freePort, startHarness, launchChromium, run, cleanUp };
