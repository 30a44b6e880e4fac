// The web build in headless Chromium, as a phone (390 x 844 at 3 pixels a point, touch): the
// page draws at 2 pixels a point, the menu opens, Play is tapped, a shape is grown by
// holding a finger down and dropped by lifting it, level 1 is won by its script, the progress is
// still there after a reload and after the browser is restarted, a mouse click opens the
// settings, and a setting changed by touch just before the browser is killed is kept; and a
// shared level's link (?level=CODE, the code of web/test/shared-level.json) opens the level on a
// fresh profile, proven by its own script, and a player wins it by touch. Screenshots of each
// step go to OUT_DIR.
//
//   node web/test/browser.mjs SITE_DIR SCRIPTS_DIR OUT_DIR [LEVEL_CODE]
//
// Needs playwright-core (NODE_PATH) and Chromium (`chromium` on PATH, or CUPFUL_CHROMIUM).
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');

const [site, scripts, out, levelCode] = process.argv.slice(2);
if (!site || !scripts || !out) {
  console.error('usage: browser.mjs SITE_DIR SCRIPTS_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const executablePath = process.env.CUPFUL_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json' };

// The page, and the level scripts under /levels/.
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://localhost');
  let file = url.pathname.startsWith('/levels/') ? path.join(scripts, path.basename(url.pathname))
                                                  : path.join(site, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
  if (!file.startsWith(site) && !file.startsWith(scripts)) file = '';
  fs.readFile(file, (err, body) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(body);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cupful-chromium-'));
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const args = ['--headless=new', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-quic',
              '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--mute-audio'];
if (process.getuid?.() === 0) args.push('--no-sandbox');

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) { passed++; console.log(`ok   ${what}`); } else { failed++; console.log(`FAIL ${what}`); }
  return ok;
}

async function open(dir = profile) {
  const context = await chromium.launchPersistentContext(dir, { executablePath, headless: true, args, ...phone });
  const page = context.pages()[0] || (await context.newPage());
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  return { context, page };
}
const report = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._cupful_report())));
const count = (page, type) => page.evaluate((t) => Module.ccall('cupful_count', 'number', ['string'], [t]), type);
async function waitFor(page, test, what, seconds = 30, polling = 100) {
  try {
    await page.waitForFunction(test, null, { timeout: seconds * 1000, polling });
    return true;
  } catch {
    console.log(`  (timed out waiting for ${what})`);
    return false;
  }
}
const inScene = (name) => `typeof Module !== 'undefined' && Module.calledRun && JSON.parse(Module.UTF8ToString(Module._cupful_report()))?.scene === '${name}'`;
// A position given as fractions of the game's window, in page pixels.
async function at(page, fx, fy) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + fx * box.width, y: box.y + fy * box.height };
}
// The browser process of this test's profile: playwright starts it as a child of this process.
function browserPid() {
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== process.pid) continue;
      if (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0').includes(`--user-data-dir=${profile}`)) return Number(entry);
    } catch {
      // gone in the meantime
    }
  }
  return null;
}
async function touchHold(page, p, ms) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x: p.x, y: p.y, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point });
  await page.waitForTimeout(ms);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

const uiPoint = (page, name) =>
  page.evaluate((n) => JSON.parse(Module.UTF8ToString(Module.ccall('cupful_ui_point', 'number', ['string'], [n]))), name);
const stateIs = (scene, state) =>
  `(${inScene(scene)}) && JSON.parse(Module.UTF8ToString(Module._cupful_report())).state === '${state}'`;
const inALevel = `typeof Module !== 'undefined' && Module.calledRun && /^Level[0-9]+$/.test(JSON.parse(Module.UTF8ToString(Module._cupful_report()))?.scene)`;
// An interstitial may come up on entering a level (the advertisement loads for a second first):
// wait a little for it, then skip or close it as a player would.
async function dismissAdvertisement(page) {
  let seen = false;
  for (let waited = 0; waited < 15000; waited += 250) {
    const overlay = await uiPoint(page, 'AdOverlay');
    if (!overlay && (seen || waited >= 2500)) return;
    seen ||= !!overlay;
    for (const name of ['AdSkipButton', 'AdCloseButton']) {
      const p = await uiPoint(page, name);
      if (!p) continue;
      const q = await at(page, p.x, p.y);
      await page.touchscreen.tap(q.x, q.y);
    }
    await page.waitForTimeout(250);
  }
}

let { context, page } = await open();
try {
  // 1. Level 1 won by its script on a fresh profile (fixed frame time and seed, so it plays as
  //    the native run does).
  const scripted = `?arg=--scene&arg=Level1&arg=--dt&arg=0.016666666666666666&arg=--seed&arg=1&script=levels/Level1.win.json`;
  await page.goto(base + scripted);
  check(await waitFor(page, stateIs('Level1', 'Win'), 'the win', 90), 'level 1 is won by its script');
  await page.waitForTimeout(1500);
  await page.screenshot({ path: path.join(out, 'web-win.png') });
  const saved = await page.evaluate(() => Module.cupfulSaves);
  check(saved > 0, `the data folder was saved to IndexedDB (${saved} copies)`);

  // 2. A reload opens the menu, with the progress kept.
  const t0 = Date.now();
  await page.goto(base);
  if (check(await waitFor(page, inScene('MainMenu'), 'the main menu'), 'the page opens the main menu')) {
    console.log(`  start-up, from loading the page to the main menu: ${((Date.now() - t0) / 1000).toFixed(2)} s`);
    const r = await report(page);
    check(r.prefs.LevelCompleted_1 === 1, 'after a reload, level 1 is still completed');
    // Drawn at 2 pixels a point on this 3x screen (the page caps the drawing resolution there).
    const c = await page.evaluate(() => {
      const e = document.getElementById('canvas');
      return { w: e.width, h: e.height, cw: e.clientWidth, ch: e.clientHeight, dpr: devicePixelRatio };
    });
    check(c.dpr === 2 && c.w === Math.floor(c.cw * 2) && c.h === Math.floor(c.ch * 2),
          `the canvas is drawn at 2 pixels a point (${c.w} x ${c.h} for ${c.cw} x ${c.ch})`);
    await page.waitForTimeout(500);
    await page.screenshot({ path: path.join(out, 'web-menu.png') });

    // 3. Play opens a level; a finger held on the play field grows a shape, lifting it drops it.
    const play = await uiPoint(page, 'PlayButton');
    if (check(play !== null, 'the menu has a Play button')) {
      const p = await at(page, play.x, play.y);
      await page.touchscreen.tap(p.x, p.y);
      check(await waitFor(page, inALevel, 'a level'), 'tapping Play opens a level');
      await dismissAdvertisement(page);
      await page.waitForTimeout(500);  // the level starts running
      const press = JSON.parse(fs.readFileSync(path.join(scripts, 'Level1.win.json'), 'utf8')).events.find((e) => e.pointer === 'down');
      const before = await count(page, 'Shape');
      await touchHold(page, await at(page, press.x, press.y), 700);
      await page.waitForTimeout(200);
      await page.screenshot({ path: path.join(out, 'web-drop.png') });
      check((await count(page, 'Shape')) === before + 1, 'a touch hold grows a shape and drops it');
    }
  }
} finally {
  await context.close();
}

// 4. The progress survives a restart of the browser. A mouse click opens the settings, a tap on
//    the sound slider changes the sound volume, and the browser is killed (SIGKILL, no chance to
//    save on the way out) 100 ms after the change is in the store.
let setSound = null;
({ context, page } = await open());
try {
  await page.goto(base);
  if (await waitFor(page, inScene('MainMenu'), 'the main menu after a restart')) {
    const r = await report(page);
    check(r.prefs.LevelCompleted_1 === 1 && r.prefs.Money > 0, 'after a browser restart, the progress and money are still there');
    await page.screenshot({ path: path.join(out, 'web-menu-after-restart.png') });

    const gear = await uiPoint(page, 'SettingsButton');
    const g = await at(page, gear.x, gear.y);
    await page.mouse.click(g.x, g.y);
    const sliderShown = `Module.UTF8ToString(Module.ccall('cupful_ui_point', 'number', ['string'], ['SoundsSlider'])) !== 'null'`;
    if (check(await waitFor(page, sliderShown, 'the settings window', 10), 'a mouse click on the settings button opens the settings')) {
      await page.waitForTimeout(500);  // the window's opening animation
      await page.screenshot({ path: path.join(out, 'web-settings.png') });
      const before = r.prefs.SoundsVolume;
      const s = await uiPoint(page, 'SoundsSlider');
      const p = await at(page, s.x, s.y);
      const saves = await page.evaluate(() => Module.cupfulSaves);
      await page.touchscreen.tap(p.x, p.y);
      const changed = `JSON.parse(Module.UTF8ToString(Module._cupful_report())).prefs.SoundsVolume !== ${JSON.stringify(before)}`;
      if (check(await waitFor(page, changed, 'the sound volume to change', 10, 'raf'), 'a tap on the sound slider changes the sound volume')) {
        setSound = (await report(page)).prefs.SoundsVolume;
        // Killed 100 ms after the change was seen; the copy's own time is printed for the record.
        const seen = Date.now();
        let copied = null;
        while (Date.now() - seen < 100) {
          if (copied === null && (await page.evaluate(() => Module.cupfulSaves)) > saves) copied = Date.now() - seen;
          await page.waitForTimeout(5);
        }
        const pid = browserPid();
        if (check(pid !== null, 'the browser process is found')) {
          const closed = new Promise((resolve) => context.once('close', resolve));
          process.kill(pid, 'SIGKILL');
          check(await Promise.race([closed.then(() => true), new Promise((r) => setTimeout(r, 10000, false))]),
                'the killed browser is gone');
          console.log(`  the sound volume was set to ${setSound}; the copy to IndexedDB ended ` +
                      (copied === null ? 'later than 100 ms after' : `${copied} ms after`) + ' the change was seen; then the browser was killed');
        }
      }
    }
  } else check(false, 'the page opens after a browser restart');
} finally {
  await context.close().catch(() => {});
}

// 5. After the kill, the browser restarted on the same profile finds the setting kept.
({ context, page } = await open());
try {
  await page.goto(base);
  if (await waitFor(page, inScene('MainMenu'), 'the main menu after the browser was killed')) {
    const r = await report(page);
    check(setSound !== null && r.prefs.SoundsVolume === setSound,
          `a setting made just before the browser was killed is kept (${r.prefs.SoundsVolume}, set ${setSound})`);
  } else check(false, 'the page opens after the browser was killed');
} finally {
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

// 6. A shared level's link on a fresh profile: the level opens, its proof's script has won it
//    first (so it is proven), and a finger pressing where the proof pressed, and about as long,
//    wins it.
if (levelCode) {
  const fresh = fs.mkdtempSync(path.join(os.tmpdir(), 'cupful-chromium-'));
  ({ context, page } = await open(fresh));
  try {
    await page.goto(`${base}?level=${levelCode}`);
    if (check(await waitFor(page, inScene('PlayerLevel'), 'the shared level', 90), 'index.html?level=CODE opens the shared level')) {
      const r = await report(page);
      check(r.log.some((l) => l.text.startsWith("Shared level: proven")), 'the shared level is proven by its own proof');
      await dismissAdvertisement(page);
      await page.waitForTimeout(500);
      const proof = JSON.parse(fs.readFileSync(new URL('shared-level.json', import.meta.url), 'utf8')).proof.script;
      for (let i = 0; i + 1 < proof.length; i += 2) {
        const down = proof[i], up = proof[i + 1];
        await touchHold(page, await at(page, down.x, down.y), Math.round((up.t - down.t) * 1000));
        if (i + 2 < proof.length) await page.waitForTimeout(Math.round((proof[i + 2].t - up.t) * 1000));
      }
      check(await waitFor(page, stateIs('PlayerLevel', 'Win'), 'the win', 30), 'the shared level is won by touch');
      await page.waitForTimeout(1500);
      await page.screenshot({ path: path.join(out, 'web-shared-level.png') });
    }
  } finally {
    await context.close();
    fs.rmSync(fresh, { recursive: true, force: true });
  }
}
server.close();
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
