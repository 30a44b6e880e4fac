// The web build as a phone on a phone's network gets it, measured in headless Chromium (its own
// network and CPU emulation, fresh profiles) and served by scripts/web-serve, compressed:
//   1. bytes transferred before the menu answers a tap, and the time to that, at 9 Mbit/s with a
//      150 ms round trip and the CPU slowed 4 times (and at 1.6 Mbit/s, where the loading bar is
//      photographed); the second visit, from the offline copy;
//   2. Chromium's installability check, an offline reload that plays, a new version replacing
//      the old offline copy;
//   3. the frame rate of level 1 against a page that only clears a canvas of the same size, at
//      CPU x1 and x4;
//   4. hidden and shown (the level pauses, audio stops and goes on), a phone turned sideways,
//      the back gesture inside a level, a tablet's bars, console levels and the favicon.
// Figures are printed; screenshots go to OUT_DIR.
//
//   node web/test/phone.mjs SITE_DIR OUT_DIR
//
// Needs playwright-core (NODE_PATH) and Chromium (`chromium` on PATH, or CUPFUL_CHROMIUM).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync, spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [siteArg, out] = process.argv.slice(2);
if (!siteArg || !out) {
  console.error('usage: phone.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const executablePath = process.env.CUPFUL_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

// What the page must reach (the figures are printed whatever they are). Times and frame rates
// hang on how busy the machine is: they are marked, and fail the run only with
// CUPFUL_WEB_STRICT=1 (a quiet machine); bytes and behaviour always do.
const LIMIT_BYTES = 4e6, LIMIT_MENU_S = 3, LIMIT_CACHED_S = 1, LIMIT_FPS_RATIO = 0.9;
const strict = process.env.CUPFUL_WEB_STRICT === '1';

// Two versions of the site, served through a link that the version test turns: the build, and
// the same with its page files built once more from a changed manifest (a new version).
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cupful-phone-'));
const siteA = path.join(work, 'a'), siteB = path.join(work, 'b'), live = path.join(work, 'live');
fs.cpSync(siteArg, siteA, { recursive: true });
fs.cpSync(siteArg, siteB, { recursive: true });
const webB = path.join(work, 'web');
fs.mkdirSync(webB);
for (const f of ['index.html', 'sw.js', 'manifest.webmanifest']) fs.copyFileSync(path.join(root, 'web', f), path.join(webB, f));
const manifestB = JSON.parse(fs.readFileSync(path.join(webB, 'manifest.webmanifest'), 'utf8'));
manifestB.description += ' ';
fs.writeFileSync(path.join(webB, 'manifest.webmanifest'), JSON.stringify(manifestB, null, 2));
execFileSync('python3', [path.join(root, 'web/tools/finish-site.py'), siteB, webB], { stdio: 'ignore' });
const version = (dir) => fs.readFileSync(path.join(dir, 'version.txt'), 'utf8').trim();
fs.symlinkSync(siteA, live);

const server = spawn('python3', [path.join(root, 'scripts/web-serve'), '0', '--dir', live, '--quiet'], { stdio: ['ignore', 'pipe', 'inherit'] });
const base = await new Promise((resolve, reject) => {
  server.stdout.on('data', (d) => {
    const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(String(d));
    if (m) resolve(m[0]);
  });
  server.on('exit', (code) => reject(new Error(`web-serve exited with ${code}`)));
});

const args = ['--headless=new', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-quic',
              '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio',
              '--autoplay-policy=no-user-gesture-required'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath, headless: true, args });
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
  return ok;
}
function timed(ok, what) {
  if (strict || ok) return check(ok, what);
  console.log(`MISS ${what} (a time: not failed unless CUPFUL_WEB_STRICT=1)`);
  return ok;
}
const figures = [];
function figure(text) {
  figures.push(text);
  console.log(`  ${text}`);
}

const menuReady = `typeof Module !== 'undefined' && !!Module.calledRun && Module.ccall('cupful_scene', 'string', [], []) === 'MainMenu' &&
  Module.UTF8ToString(Module.ccall('cupful_ui_point', 'number', ['string'], ['PlayButton'])) !== 'null'`;
const state = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._cupful_report())).state);
async function waitFor(page, test, what, seconds = 30) {
  try {
    await page.waitForFunction(test, null, { timeout: seconds * 1000, polling: 50 });
    return true;
  } catch {
    console.log(`  (timed out waiting for ${what})`);
    return false;
  }
}
async function emulate(page, { mbit, cpu, offline = false }) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline, latency: mbit ? 150 : 0, downloadThroughput: mbit ? (mbit * 1e6) / 8 : -1, uploadThroughput: mbit ? (mbit * 1e6) / 8 : -1
  });
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu || 1 });
  return cdp;
}
// Bytes on the wire of every response that finished, by address.
function countBytes(cdp) {
  const urls = new Map(), bytes = new Map();
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => bytes.set(e.requestId, e.encodedDataLength));
  return () => {
    let total = 0;
    const each = {};
    for (const [id, n] of bytes) {
      total += n;
      const name = (urls.get(id) || '?').replace(base, '/');
      each[name] = (each[name] || 0) + n;
    }
    return { total, each };
  };
}
// Frames a second the page shows, counted over `seconds` of animation frames.
const frameRate = (page, seconds) => page.evaluate((s) => new Promise((resolve) => {
  let n = 0;
  let t0 = 0;
  function step(t) {
    if (!t0) t0 = t;
    else n++;
    if (t - t0 < s * 1000) requestAnimationFrame(step);
    else resolve((n * 1000) / (t - t0));
  }
  requestAnimationFrame(step);
}), seconds);
// The colours of a column of pixels of a screenshot (8-bit RGB or RGBA PNG, as Chromium writes).
function column(png, x) {
  let p = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (p < png.length) {
    const len = png.readUInt32BE(p), type = png.toString('ascii', p + 4, p + 8), data = png.subarray(p + 8, p + 8 + len);
    if (type === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); channels = data[9] === 6 ? 4 : 3; }
    if (type === 'IDAT') idat.push(data);
    p += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  let prev = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const pred = f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1 : f === 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
      line[i] = (line[i] + pred) & 0xff;
    }
    colours.add(line.readUIntBE(x * channels, 3).toString(16).padStart(6, '0'));
    prev = line;
  }
  return colours;
}

try {
  // 1. The first visit at 9 Mbit/s, CPU x4, then the second from the offline copy.
  {
    // A fresh profile of its own (Chromium does not install from an incognito window).
    const context = await chromium.launchPersistentContext(path.join(work, 'profile'), { executablePath, headless: true, args, ...phone });
    const page = context.pages()[0] || (await context.newPage());
    const messages = [];
    page.on('console', (m) => messages.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
    const cdp = await emulate(page, { mbit: 9, cpu: 4 });
    const bytes = countBytes(cdp);
    const t0 = Date.now();
    await page.goto(base);
    const ready = await waitFor(page, menuReady, 'the menu', 60);
    const seconds = (Date.now() - t0) / 1000;
    const before = bytes();
    check(ready, 'a fresh profile opens the menu');
    figure(`first visit, 9 Mbit/s, 150 ms, CPU x4: menu interactive after ${seconds.toFixed(2)} s, ${(before.total / 1e6).toFixed(2)} MB transferred ` +
           `(${Object.entries(before.each).map(([k, v]) => `${k} ${(v / 1e3).toFixed(0)} kB`).join(', ')})`);
    check(before.total <= LIMIT_BYTES, `at most ${LIMIT_BYTES / 1e6} MB before the menu works`);
    timed(seconds <= LIMIT_MENU_S, `the menu works within ${LIMIT_MENU_S} s`);
    check(await waitFor(page, 'Module.cupfulSongs === 3', 'the songs', 30), 'the songs arrive after the menu');
    check(await waitFor(page, 'navigator.serviceWorker.controller !== null', 'the service worker', 30), 'the service worker takes the page');
    await page.waitForTimeout(500);
    const t1 = Date.now();
    await page.goto(base);
    const again = await waitFor(page, menuReady, 'the menu from the offline copy', 30);
    const cached = (Date.now() - t1) / 1000;
    figure(`second visit, same network and CPU: menu interactive after ${cached.toFixed(2)} s`);
    check(again, 'the second visit opens the menu');
    timed(cached < LIMIT_CACHED_S, `the second visit opens the menu within ${LIMIT_CACHED_S} s`);

    // Installable: Chromium's own check, and what its manifest says.
    const errors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
    check(errors.length === 0, `Chromium finds the page installable${errors.length ? ` (${errors.map((e) => e.errorId).join(', ')})` : ''}`);
    const manifest = JSON.parse(fs.readFileSync(path.join(siteA, 'manifest.webmanifest'), 'utf8'));
    const sizes = new Set(manifest.icons.map((i) => i.sizes));
    check(manifest.display === 'standalone' && manifest.orientation === 'portrait' && sizes.has('192x192') && sizes.has('512x512') &&
          manifest.icons.some((i) => i.purpose === 'maskable'), 'the manifest asks for portrait, standalone, icons of 192 and 512 and a maskable one');

    // Console levels: the game's info lines are info, and nothing else is said as a warning.
    const infoAsWarning = messages.filter((m) => m.type === 'warning' && m.text.startsWith('[info]'));
    check(messages.some((m) => m.type === 'info' && m.text.startsWith('[info]')) && infoAsWarning.length === 0,
          'the game\'s info lines are console info, not warnings');
    const favicon = await page.evaluate(() => fetch('favicon.ico').then((r) => r.status));
    check(favicon === 200, 'the favicon is there');

    // Offline: a reload plays, from the menu into a level.
    await emulate(page, { offline: true });
    await page.goto(base).catch(() => {});
    if (check(await waitFor(page, menuReady, 'the menu offline', 30), 'an offline reload opens the menu')) {
      const play = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module.ccall('cupful_ui_point', 'number', ['string'], ['PlayButton']))));
      const box = await page.locator('#canvas').boundingBox();
      await page.touchscreen.tap(box.x + play.x * box.width, box.y + play.y * box.height);
      check(await waitFor(page, `/^Level[0-9]+$/.test(Module.ccall('cupful_scene', 'string', [], []))`, 'a level offline', 20),
            'offline, Play opens a level');
    }
    await context.close();
  }

  // The loading bar at 1.6 Mbit/s, photographed part-way.
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await emulate(page, { mbit: 1.6, cpu: 4 });
    const t0 = Date.now();
    await page.goto(base);
    await waitFor(page, `parseInt(document.getElementById('loading-text').textContent.replace(/[^0-9]/g, '') || '0') >= 30`, 'the bar at 30 %', 60);
    await page.screenshot({ path: path.join(out, 'web-loading.png') });
    const bar = await page.evaluate(() => {
      const r = document.querySelector('#loading .bar').getBoundingClientRect();
      return { text: document.getElementById('loading-text').textContent, centre: r.left + r.width / 2, width: innerWidth };
    });
    check(/[0-9]+ %/.test(bar.text) && Math.abs(bar.centre - bar.width / 2) < 2, `the loading bar is centred with a percentage ("${bar.text}")`);
    const ready = await waitFor(page, menuReady, 'the menu at 1.6 Mbit/s', 90);
    figure(`first visit, 1.6 Mbit/s, 150 ms, CPU x4: menu interactive after ${((Date.now() - t0) / 1000).toFixed(2)} s`);
    check(ready, 'the menu opens at 1.6 Mbit/s');
    await context.close();
  }

  // 2. A new version replaces the offline copy.
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(base);
    const cacheIs = (v) => `navigator.serviceWorker.controller !== null && caches.keys().then((k) => k.join() === 'cupful-${v}')`;
    await waitFor(page, menuReady, 'the menu', 30);
    const first = await waitFor(page, `(async () => ${cacheIs(version(siteA))})()`, 'the first offline copy', 30);
    fs.unlinkSync(live);
    fs.symlinkSync(siteB, live);
    await page.goto(base);
    const second = await waitFor(page, `(async () => ${cacheIs(version(siteB))})()`, 'the new offline copy', 30);
    const served = await page.evaluate(() => fetch('version.txt').then((r) => r.text()));
    check(first && second && served.trim() === version(siteB),
          `a new version replaces the old offline copy (${version(siteA)} -> ${served.trim()}, the old cache gone)`);
    fs.unlinkSync(live);
    fs.symlinkSync(siteA, live);
    await context.close();
  }

  // 3. Frame rate: level 1 against the same page with the game's loop paused and the canvas only
  //    cleared each frame (same size, same compositing), taken in turns so that a busy machine
  //    weighs on both alike.
  for (const cpu of [1, 4]) {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(base + '?arg=--scene&arg=Level1');
    await waitFor(page, `typeof Module !== 'undefined' && !!Module.calledRun && Module.ccall('cupful_scene', 'string', [], []) === 'Level1'`, 'level 1', 30);
    await page.waitForTimeout(1500);
    await emulate(page, { cpu });
    const size = await page.evaluate(() => [canvas.width, canvas.height]);
    if (cpu === 1) await page.screenshot({ path: path.join(out, 'web-level1.png') });
    let game = 0, blank = 0;
    for (let round = 0; round < 3; round++) {
      game += await frameRate(page, 2);
      // The game's renderer keeps its own record of the GL state: what the clearing changes is
      // put back before the game draws again.
      await page.evaluate(() => {
        Module.pauseMainLoop();
        const gl = canvas.getContext('webgl');
        window.cupfulSaved = { colour: gl.getParameter(gl.COLOR_CLEAR_VALUE), scissor: gl.isEnabled(gl.SCISSOR_TEST) };
        gl.disable(gl.SCISSOR_TEST);
        window.cupfulClearing = true;
        (function clear() {
          if (!window.cupfulClearing) return;
          gl.clearColor(Math.random(), 0.2, 0.3, 1);
          gl.clear(gl.COLOR_BUFFER_BIT);
          requestAnimationFrame(clear);
        })();
      });
      blank += await frameRate(page, 2);
      await page.evaluate(() => {
        window.cupfulClearing = false;
        const gl = canvas.getContext('webgl'), saved = window.cupfulSaved;
        gl.clearColor(saved.colour[0], saved.colour[1], saved.colour[2], saved.colour[3]);
        if (saved.scissor) gl.enable(gl.SCISSOR_TEST);
        Module.resumeMainLoop();
      });
    }
    game /= 3;
    blank /= 3;
    figure(`frame rate, CPU x${cpu}, canvas ${size[0]} x ${size[1]}: level 1 ${game.toFixed(1)} fps, the canvas only cleared ${blank.toFixed(1)} fps, ` +
           `ratio ${(game / blank).toFixed(2)}`);
    timed(game / blank >= LIMIT_FPS_RATIO, `level 1 holds ${LIMIT_FPS_RATIO * 100} % of the cleared canvas's frame rate at CPU x${cpu}`);
    await context.close();
  }

  // 4. A good citizen: hidden and shown, sideways, back gesture, a tablet's bars.
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(base + '?arg=--scene&arg=Level1');
    await waitFor(page, `typeof Module !== 'undefined' && !!Module.calledRun && Module.ccall('cupful_scene', 'string', [], []) === 'Level1'`, 'level 1', 30);
    await waitFor(page, `JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === 'Running'`, 'the level to run', 10);
    // The level's guide, if it is up, is closed as a player would.
    const guideUp = `Module.UTF8ToString(Module.ccall('cupful_ui_point', 'number', ['string'], ['GuidePanel'])) !== 'null'`;
    if (await page.evaluate(guideUp)) {
      await page.keyboard.press('Escape');
      await waitFor(page, `!(${guideUp})`, 'the guide to close', 5);
    }
    const audio = () => page.evaluate(() => Module.SDL2?.audioContext?.state);
    await waitFor(page, `Module.SDL2?.audioContext?.state === 'running'`, 'the audio to run', 10);
    // Hidden as when another app comes up: a second tab brought to the front.
    const other = await context.newPage();
    await other.bringToFront();
    const hidden = await waitFor(page, `document.visibilityState === 'hidden'`, 'the page to be hidden', 5);
    if (!hidden) {
      // This Chromium keeps every tab visible: the page is told it is hidden as a browser tells it.
      await page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
    }
    await waitFor(page, `Module.SDL2.audioContext.state === 'suspended'`, 'the audio to stop', 5);
    const whileHidden = await audio();
    await page.bringToFront();
    if (!hidden) {
      await page.evaluate(() => {
        delete document.visibilityState;
        document.dispatchEvent(new Event('visibilitychange'));
      });
    }
    await waitFor(page, `JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === 'Pause'`, 'the pause', 5);
    await page.waitForTimeout(600);
    const shown = { audio: await audio(), state: await state(page) };
    check(whileHidden === 'suspended' && shown.audio === 'running' && shown.state === 'Pause',
          `hidden, the level pauses and audio stops; shown, audio goes on and the pause window is up (audio ${whileHidden} -> ${shown.audio}, ${shown.state}${hidden ? '' : ', hidden by the page\'s own event'})`);
    await page.screenshot({ path: path.join(out, 'web-after-hidden.png') });
    await other.close();

    // The back gesture in a level runs the game's back action and stays in the game.
    await page.keyboard.press('Escape');  // the pause window's own back: resume
    await waitFor(page, `JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === 'Running'`, 'the level to run again', 5);
    const url = page.url();
    await page.goBack({ timeout: 3000 }).catch(() => {});
    const paused = await waitFor(page, `JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === 'Pause'`, 'the back gesture to pause', 5);
    check(paused && page.url() === url, 'the back gesture in a level opens the pause window and stays in the game');

    // Sideways: a card asks for the phone upright, and the level stays paused behind it.
    await page.keyboard.press('Escape');
    await waitFor(page, `JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === 'Running'`, 'the level to run again', 5);
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(800);
    const turn = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    await page.screenshot({ path: path.join(out, 'web-landscape.png') });
    check(turn === 'flex' && (await state(page)) === 'Pause', 'a phone held sideways shows the turn card and pauses the level');
    await context.close();
  }
  {
    const context = await browser.newContext({ viewport: { width: 820, height: 1180 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(base);
    await waitFor(page, menuReady, 'the menu on a tablet', 30);
    await page.waitForTimeout(1000);
    const shot = await page.screenshot({ path: path.join(out, 'web-tablet.png') });
    // The level grid's second page waits to the right of the view: the bar there stays bare.
    const w = 820 * 2;
    const right = column(shot, w - 4), left = column(shot, 3);
    check(right.size === 1 && left.size === 1 && [...right][0] === [...left][0],
          `on a tablet the bars beside the view stay bare (left ${[...left].slice(0, 3)}, right ${[...right].slice(0, 3)})`);
    await context.close();
  }
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'display-mode', value: 'standalone' }] }).catch(() => {});
    await page.goto(base);
    await waitFor(page, menuReady, 'the menu, standalone', 30);
    const standalone = await page.evaluate(() => matchMedia('(display-mode: standalone)').matches);
    await page.waitForTimeout(800);
    await page.screenshot({ path: path.join(out, 'web-standalone.png') });
    figure(`standalone window ${standalone ? 'emulated' : 'not emulated by this Chromium (screenshot in a tab)'}`);
    await context.close();
  }
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(work, { recursive: true, force: true });
}
fs.writeFileSync(path.join(out, 'phone-figures.txt'), figures.join('\n') + '\n');
console.log(`phone: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
