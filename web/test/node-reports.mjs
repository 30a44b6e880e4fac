// The web build under node against the native program: the same bits, run for run.
//   1. the float functions' digests (tools/float_digest) are the same, and so are the poses of
//      Box2D's world stepped 10,000 frames (tools/lockstep);
//   2. every script of tests/levels/ (levels, the walkthrough, the endless stages) ends with the
//      same run report, and so does every run of every scenario of tests/scenarios/ (played by
//      the scenario runner, cupful_scenarios, with each program);
//   3. long random play (ten minutes of game clock of random presses, on several levels and the
//      endless stages; the presses reach the menus' buttons too) ends with the same run report.
//
//   node web/test/node-reports.mjs NATIVE_CUPFUL NODE_CUPFUL_JS ASSETS_DIR SCRIPTS_DIR
//
// (the digest and lockstep programs sit beside the two programs, cupful_float_digest(.js) and
// cupful_lockstep(.js), and the scenario runner beside the native one). Reports are compared whole, but for development log lines that name
// the machine's own devices (the audio and video drivers a run found), which differ between the
// two by nature.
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
const RANDOM_SECONDS = 600;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'cupful-web-reports-'));
const machineLine = /^(Audio|Renderer|SdlMixer|Window)\b/;

// The scene a script of tests/levels/ plays (the endless stages' as the endless tests play them).
function sceneOf(script) {
  const name = path.basename(script);
  if (name.startsWith('Endless1.')) return 'InfinityMode';
  if (name.startsWith('Endless2.')) return 'InfinityModeActual';
  const m = /^(Level\d+)\./.exec(name);
  return m ? m[1] : 'Level1';
}

function run(tag, command, args, script, scene = sceneOf(script), length = ['--frames', String(FRAMES)], extra = []) {
  const dir = path.join(work, tag + '-' + path.basename(script, '.json'));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const report = path.join(dir, 'report.json');
  const all = [...args, '--headless', '--scene', scene, ...length, ...extra, '--script', script,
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

let passed = 0, failed = 0, nativeSeconds = 0, webSeconds = 0;
function compare(label, script, scene, length, extra) {
  const a = run('native', native, [], script, scene, length, extra);
  const b = run('web', process.execPath, ['--no-experimental-fetch', web], script, scene, length, extra);
  nativeSeconds += a.seconds;
  webSeconds += b.seconds;
  const problem = a.error || b.error || firstDifference(a.json, b.json);
  if (problem) {
    failed++;
    console.log(`FAIL ${label}: ${problem}`);
  } else {
    passed++;
    console.log(`ok   ${label}: ${a.json.scene} ${a.json.state}, money ${a.json.money}, ${a.json.analytics.length} events`);
  }
}

// 1. The float functions.
const digest = (command, args) => spawnSync(command, args, { encoding: 'utf8' });
const nd = digest(path.join(path.dirname(native), 'cupful_float_digest'), []);
const wd = digest(process.execPath, ['--no-experimental-fetch', path.join(path.dirname(web), 'cupful_float_digest.js')]);
if (nd.status !== 0 || wd.status !== 0 || nd.stdout !== wd.stdout || !nd.stdout) {
  failed++;
  console.log(`FAIL float functions' digests:\nnative:\n${nd.stdout}${nd.stderr || ''}web:\n${wd.stdout}${wd.stderr || ''}`);
} else {
  passed++;
  console.log(`ok   float functions' digests: ${nd.stdout.trim().split('\n').length} functions, the same bits`);
}

// Box2D's world in lockstep: every body's pose hashed frame by frame for 10,000 frames.
const nl = digest(path.join(path.dirname(native), 'cupful_lockstep'), []);
const wl = digest(process.execPath, ['--no-experimental-fetch', path.join(path.dirname(web), 'cupful_lockstep.js')]);
if (nl.status !== 0 || wl.status !== 0 || nl.stdout !== wl.stdout || !nl.stdout) {
  failed++;
  console.log(`FAIL Box2D in lockstep:\nnative:\n${nl.stdout}${nl.stderr || ''}web:\n${wl.stdout}${wl.stderr || ''}`);
} else {
  passed++;
  console.log(`ok   Box2D in lockstep: ${nl.stdout.trim().split('\n').pop()}, the same at every 1,000 frames`);
}

// 2. Every script.
const files = fs.readdirSync(scripts).filter((f) => /^(Level\d+\.(win|lose)|walkthrough|Endless\d+\.(win|lose))\.json$/.test(f)).sort();
for (const f of files) compare(f, path.join(scripts, f));

// Every scenario: the runner plays it with each program and keeps the reports.
const runner = path.join(path.dirname(native), 'cupful_scenarios');
const scenarios = path.join(path.dirname(path.resolve(scripts)), 'scenarios');
const scenarioReports = (dir, out, withArgs) => {
  const r = spawnSync(runner, ['--reports', out, ...withArgs, dir], { encoding: 'utf8' });
  if (!fs.existsSync(out)) return { error: `the runner kept no report (exit ${r.status}): ${(r.stdout || '').slice(-1000)}` };
  const runs = fs.readdirSync(out).sort().map((f) => JSON.parse(fs.readFileSync(path.join(out, f), 'utf8')));
  for (const run of runs) {
    if (!run.report || !run.report.log) continue;
    // The runner's scratch folder is named after its process.
    run.report.log = run.report.log.filter((l) => !machineLine.test(l.text))
      .map((l) => ({ ...l, text: l.text.replace(/cupful-scenario-(.*?)-\d+\//g, 'cupful-scenario-$1/') }));
  }
  return { runs };
};
for (const name of fs.readdirSync(scenarios).sort()) {
  const dir = path.join(scenarios, name);
  if (!fs.existsSync(path.join(dir, 'script.json'))) continue;
  const a = scenarioReports(dir, path.join(work, 'scenario-native-' + name), []);
  const b = scenarioReports(dir, path.join(work, 'scenario-web-' + name),
                            ['--with', process.execPath, '--no-experimental-fetch', path.resolve(web), '--']);
  const problem = a.error || b.error || firstDifference(a.runs, b.runs);
  if (problem) {
    failed++;
    console.log(`FAIL scenario ${name}: ${problem}`);
  } else {
    passed++;
    const last = a.runs[a.runs.length - 1].report || {};
    console.log(`ok   scenario ${name}: ${a.runs.length} run(s), the last ${last.scene} ${last.state}`);
  }
}

// 3. Random play: presses anywhere on the screen (play field and buttons) every 0.4 to 3 s,
// held 0.05 to 1.2 s, from a fixed seed per scene (which seeds the game's random stream too).
function randomScript(scene, seed) {
  let s = seed >>> 0;
  const rand = () => {  // mulberry32
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const round = (v) => Math.round(v * 1000) / 1000;
  const events = [];
  for (let t = 0.5; t < RANDOM_SECONDS - 2; ) {
    events.push({ t: round(t), pointer: 'down', x: round(0.03 + 0.94 * rand()), y: round(0.05 + 0.9 * rand()) });
    t += 0.05 + 1.15 * rand();
    events.push({ t: round(t), pointer: 'up' });
    t += 0.4 + 2.6 * rand();
  }
  const file = path.join(work, `random-${scene}.json`);
  fs.writeFileSync(file, JSON.stringify({ events }));
  return file;
}
const randomScenes = ['Level1', 'Level5', 'Level9', 'Level14', 'Level21', 'Level30', 'InfinityMode', 'InfinityModeActual'];
randomScenes.forEach((scene, i) =>
  compare(`random play, ${RANDOM_SECONDS} s on ${scene}`, randomScript(scene, 1000 + i), scene,
          ['--seconds', String(RANDOM_SECONDS)], ['--seed', String(1000 + i)]));

fs.rmSync(work, { recursive: true, force: true });
console.log(`whole runs: native ${nativeSeconds.toFixed(2)} s, web under node ${webSeconds.toFixed(2)} s`);
console.log(`checks: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
