// Plays every level script of tests/levels/ with the native program and with the web build under
// node, and checks that both runs end with the same run report.
//
//   node web/test/node-reports.mjs NATIVE_CUPFUL NODE_CUPFUL_JS ASSETS_DIR SCRIPTS_DIR
//
// Reports are compared whole, but for development log lines that name the machine's own
// devices (the audio and video drivers a run found), which differ between the two by nature.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [native, web, assets, scripts] = process.argv.slice(2);
if (!native || !web || !assets || !scripts) {
  console.error('usage: node-reports.mjs NATIVE_CUPFUL NODE_CUPFUL_JS ASSETS_DIR SCRIPTS_DIR');
  process.exit(2);
}

const FRAMES = 2400;
// A report that differs by a frame or so can come from the C library: glibc and the web build's
// musl round some float sinf/cosf/atan2f results differently, and bouncing shapes can grow that
// into a frame (docs/performance.md, "Web build").
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cupful-web-reports-'));
const machineLine = /^(Audio|Renderer|SdlMixer|Window)\b/;

function run(tag, command, args, script) {
  const dir = path.join(work, tag + '-' + path.basename(script, '.json'));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const report = path.join(dir, 'report.json');
  const m = /^(Level\d+)\./.exec(path.basename(script));
  const scene = m ? m[1] : 'Level1';
  const all = [...args, '--headless', '--scene', scene, '--frames', String(FRAMES), '--script', script,
               '--assets', assets, '--data-dir', path.join(dir, 'data'), '--report', report];
  const t0 = process.hrtime.bigint();
  const r = spawnSync(command, all, { encoding: 'utf8', env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy' } });
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  if (r.status !== 0) return { error: `${tag} exited with ${r.status}: ${(r.stderr || '').slice(-2000)}`, seconds };
  const json = JSON.parse(fs.readFileSync(report, 'utf8'));
  json.log = json.log.filter((l) => !machineLine.test(l.text));
  return { json, seconds };
}

function firstDifference(a, b, where = '') {
  if (JSON.stringify(a) === JSON.stringify(b)) return null;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null || Array.isArray(a) !== Array.isArray(b))
    return `${where || '(report)'}: native ${JSON.stringify(a)?.slice(0, 300)} / web ${JSON.stringify(b)?.slice(0, 300)}`;
  const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])];
  for (const k of keys) {
    const d = firstDifference(a[k], b[k], `${where}/${k}`);
    if (d) return d;
  }
  return null;
}

const files = fs.readdirSync(scripts).filter((f) => /^(Level\d+\.(win|lose)|walkthrough)\.json$/.test(f)).sort();
let passed = 0, failed = 0, nativeSeconds = 0, webSeconds = 0;
for (const f of files) {
  const script = path.join(scripts, f);
  const a = run('native', native, [], script);
  const b = run('web', process.execPath, ['--no-experimental-fetch', web], script);
  nativeSeconds += a.seconds;
  webSeconds += b.seconds;
  const problem = a.error || b.error || firstDifference(a.json, b.json);
  if (problem) {
    failed++;
    console.log(`FAIL ${f}: ${problem}`);
  } else {
    passed++;
    console.log(`ok   ${f}: ${a.json.scene} ${a.json.state}, money ${a.json.money}, ${a.json.analytics.length} events`);
  }
}
fs.rmSync(work, { recursive: true, force: true });
console.log(`whole runs of ${FRAMES} frames: native ${nativeSeconds.toFixed(2)} s, web under node ${webSeconds.toFixed(2)} s`);
console.log(`reports: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
