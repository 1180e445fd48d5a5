// The page in headless Chromium: navigation to the title drawn, five times; then Chromium's CPU
// (its renderer and GPU processes, and all of its processes by kind) at the title, at the second
// title once a key has let the page sound, while a recorded game plays back at a 1280 x 960 page
// and while a game is paused, and the sound's samples that came too late to play; beside them, in the same run, the floor pages: a bare page
// that puts a band of the screen into a canvas 40 times a second beside the page's AudioWorklet
// fed as the page feeds it (the least the game's work can cost), a bare page that puts the whole
// 640 x 350 screen on every animation frame, and a bare page that does nothing (idle). Each
// playing figure is the median of three rounds. Run it pinned to two cores (bench/web_bench.sh
// does, with taskset); the GPU is off.
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { SIM, launchBrowser, newTestContext, openPage, scratchDir, servePage } from '../tests/web/harness.mjs';

const TICKS_PER_SECOND = 100;  // /proc's clock ticks

// The fields of /proc/PID/stat after the command's name (state first); none once it is gone.
function statFields(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;
  }
}

// Every process below `root`, the browser's own included.
function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = statFields(entry);
    if (!fields) continue;
    const parent = Number(fields[1]);
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const visit = (pid) => { tree.push(pid); for (const child of children.get(pid) ?? []) visit(child); };
  visit(root);
  return tree;
}

// What a Chromium process does, from its command line: renderer, gpu-process, utility, browser.
function processKind(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/)?.[1] ?? 'browser';
  } catch {
    return 'gone';
  }
}

// CPU seconds used so far, in all and by kind of process.
function cpuSeconds(pids) {
  const byKind = {};
  let total = 0;
  for (const pid of pids) {
    const fields = statFields(pid);
    if (!fields) continue;
    const seconds = (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;  // utime, stime
    const kind = processKind(pid);
    byKind[kind] = (byKind[kind] ?? 0) + seconds;
    total += seconds;
  }
  return { total, byKind };
}

// Percent of one core over `seconds`: `page`, the renderer and GPU processes' (what drawing and
// playing cost), `all`, every process's, and `parts` by kind ("renderer 20.1, gpu-process 10.3").
async function cpuPercent(listProcesses, page, seconds) {
  const pids = listProcesses();  // now: the sound's service starts only with the first key
  const before = cpuSeconds(pids);
  const start = performance.now();
  await page.waitForTimeout(seconds * 1000);
  const after = cpuSeconds(pids);
  const elapsed = (performance.now() - start) / 1000;
  const percentOf = (kind) => (100 * ((after.byKind[kind] ?? 0) - (before.byKind[kind] ?? 0))) / elapsed;
  return {
    page: percentOf('renderer') + percentOf('gpu-process'),
    all: (100 * (after.total - before.total)) / elapsed,
    parts: Object.keys(after.byKind).sort().map((kind) => `${kind} ${percentOf(kind).toFixed(1)}`).join(', '),
  };
}

const described = (cpu) => `renderer + GPU process ${cpu.page.toFixed(1)} % of one core; ` +
  `all processes ${cpu.all.toFixed(1)} % (${cpu.parts})`;

// A few pixels change between frames, as they would in a game.
const BARE_PAGE = `<!doctype html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="350" style="position:absolute"></canvas><script>
const canvas = document.getElementById('c');
const context = canvas.getContext('2d', { alpha: false });
const image = new ImageData(640, 350);
let frame = 0;
function draw() {
  image.data[(frame++ % (640 * 350)) * 4] = 255;
  context.putImageData(image, 0, 0);
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
</script>`;
// The floor: a band of 40 rows of the screen changed and put 40 times a second, in the animation
// frame after it changed, and the page's own worklet playing 48 kHz in 512-sample chunks that the
// page posts on request.
const BAND_PAGE = `<!doctype html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="350" style="position:absolute"></canvas><script type="module">
const canvas = document.getElementById('c');
const context = canvas.getContext('2d', { alpha: false });
const image = new ImageData(640, 350);
const pixels = new Uint32Array(image.data.buffer);
let step = 0;
let due = false;
setInterval(() => {
  const top = 20 + (step++ * 7) % 270;
  pixels.fill(0xff000000 | (step * 0x10101), top * 640, (top + 40) * 640);
  due = top;
}, 25);
function draw() {
  if (due !== false) context.putImageData(image, 0, 0, 0, due, 640, 40);
  due = false;
  requestAnimationFrame(draw);
}
requestAnimationFrame(draw);
const audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
await audio.audioWorklet.addModule('audio-worklet.js');
const node = new AudioWorkletNode(audio, 'speaker-feed', { numberOfInputs: 0, numberOfOutputs: 1,
  outputChannelCount: [1], processorOptions: { chunk: 512 } });
const post = (count) => node.port.postMessage(new Float32Array(count));
node.port.onmessage = (event) => post(event.data.count);
for (let i = 0; i < 4; ++i) post(512);
node.connect(audio.destination);
await audio.resume();
</script>`;
const IDLE_PAGE = `<!doctype html><body style="margin:0;background:#000">
<canvas id="c" width="640" height="350" style="position:absolute"></canvas>`;
// The band page's sound alone: what a paused game's page, whose speaker plays on, costs at least.
const SOUND_PAGE = BAND_PAGE.replace('setInterval(', 'if (false) setInterval(')
  .replace('requestAnimationFrame(draw);\nconst audio', 'const audio');
const bareFolder = scratchDir();
const barePages = {};
for (const [name, html] of [['bare.html', BARE_PAGE], ['band.html', BAND_PAGE], ['idle.html', IDLE_PAGE],
  ['sound.html', SOUND_PAGE]]) {
  barePages[name] = join(bareFolder, name);
  writeFileSync(barePages[name], html);
}
// A game recorded by the native runner, 75 s of steering and firing, played back in each round.
const keys = ['0.3:space', '0.6:space'];
for (let at = 4; at < 75; at += 0.4) keys.push(`${at.toFixed(1)}:${['left', 'right', 'f1', 'up', 'f1', 'down'][keys.length % 6]}`);
const recordedGame = join(bareFolder, 'game.replay');
execFileSync(SIM, ['--time', '10:00:00.00', '--keys', keys.join(' '), '--until', '75', '--record', recordedGame]);

const chromiumProcesses = () => processTree(process.pid).filter((pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chrom');
  } catch {
    return false;
  }
});

// A page just opened keeps the processor busy for a few seconds (on a loaded machine, most of a
// core even for an empty page): every measure starts after this.
const SETTLE_MS = 6000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ROUNDS = 3;

const server = await servePage({ ...barePages, 'game.replay': recordedGame });
const browser = await launchBrowser();
try {
  const ready = [];
  for (let run = 0; run < 5; ++run) {
    const page = await openPage(browser, server.url);
    await page.waitForTimeout(1500);  // the title waits for a key by then
    const times = await page.evaluate(() => window.cisPage.frameTimes());
    ready.push(times[times.length - 1]);
    await page.close();
  }
  ready.sort((a, b) => a - b);
  console.log('--- the page');
  console.log(`navigation to title drawn: ${ready[0].toFixed(0)}-${ready[4].toFixed(0)} ms, median ` +
    `${ready[2].toFixed(0)} ms (target <= 300 ms)`);

  const viewport = { width: 1280, height: 960 };
  const page = await openPage(browser, server.url, { viewport });
  await page.waitForTimeout(SETTLE_MS);
  const titleCpu = await cpuPercent(chromiumProcesses, page, 5);
  await page.keyboard.press('Space');
  await page.waitForFunction(() => (window.cisPage.pauseState() & 2) !== 0);  // the second title shown
  await page.waitForTimeout(2000);
  const soundTitleCpu = await cpuPercent(chromiumProcesses, page, 5);
  const soundAtTitle = await page.evaluate(() => window.cisPage.soundState());
  await page.keyboard.press('Space');
  await page.waitForTimeout(3000);  // the alarm before play
  const drawnBefore = await page.evaluate(() => window.cisPage.framesDrawn());
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => window.cisPage.heldStill());
  await page.waitForTimeout(2000);
  const pausedCpu = await cpuPercent(chromiumProcesses, page, 5);
  const soundPaused = await page.evaluate(() => window.cisPage.soundState());
  const drawnPaused = (await page.evaluate(() => window.cisPage.framesDrawn())) - drawnBefore;
  const picture = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  });
  await page.close();

  // A bare page at the picture's place and size.
  const openBare = async (name) => {
    const bare = await (await newTestContext(browser, { viewport })).newPage();
    await bare.goto(new URL(name, server.url).href);
    await bare.evaluate(({ left, top, width, height }) => Object.assign(document.getElementById('c').style,
      { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` }), picture);
    await bare.waitForTimeout(SETTLE_MS);
    return bare;
  };
  const idle = await openBare('idle.html');
  const idleCpu = await cpuPercent(chromiumProcesses, idle, 5);
  await idle.close();
  const soundOnly = await openBare('sound.html');
  const soundCpu = await cpuPercent(chromiumProcesses, soundOnly, 5);
  await soundOnly.close();

  const rounds = { ours: [], band: [], bare: [], screens: [], missed: [] };
  for (let round = 0; round < ROUNDS; ++round) {
    const replay = await openPage(browser, `${server.url}?replay=game.replay`, { viewport });
    await replay.evaluate(() => window.cisPage.startSound());
    await replay.waitForTimeout(SETTLE_MS);  // into the game
    const missedBefore = await replay.evaluate(() => window.cisPage.missedSamples());
    const drawn = await replay.evaluate(() => window.cisPage.framesDrawn());
    rounds.ours.push(await cpuPercent(chromiumProcesses, replay, 10));
    rounds.screens.push(((await replay.evaluate(() => window.cisPage.framesDrawn())) - drawn) / 10);
    rounds.missed.push((await replay.evaluate(() => window.cisPage.missedSamples())) - missedBefore);
    await replay.close();
    for (const [name, figures] of [['band.html', rounds.band], ['bare.html', rounds.bare]]) {
      const bare = await openBare(name);
      figures.push(await cpuPercent(chromiumProcesses, bare, 10));
      await bare.close();
    }
  }
  const middle = (figures) => figures.find((cpu) => cpu.page === median(figures.map((f) => f.page)));
  const [ours, band, bare] = [middle(rounds.ours), middle(rounds.band), middle(rounds.bare)];

  console.log(`Chromium at the title: ${described(titleCpu)}`);
  console.log(`Chromium at the second title, after a key (the sound ${soundAtTitle}): ${described(soundTitleCpu)}`);
  console.log(`Chromium while paused, ${drawnPaused} frames drawn (the sound ${soundPaused}): ${described(pausedCpu)}`);
  console.log(`a bare page doing nothing (idle): ${described(idleCpu)}`);
  console.log(`a bare page playing the AudioWorklet alone (a paused game's speaker plays on): ${described(soundCpu)}`);
  console.log(`Chromium playing a recorded game at 1280 x 960, ${median(rounds.screens).toFixed(0)} new screens a ` +
    `second (median of ${ROUNDS}: ${rounds.ours.map((cpu) => cpu.page.toFixed(1)).join(', ')}): ${described(ours)}`);
  console.log(`the floor, a band of 40 rows put 40 times a second beside the AudioWorklet ` +
    `(${rounds.band.map((cpu) => cpu.page.toFixed(1)).join(', ')}): ${described(band)}`);
  console.log(`a bare page putting 640 x 350 into a canvas every animation frame, scaled to ` +
    `${picture.width.toFixed(0)} x ${picture.height.toFixed(0)} ` +
    `(${rounds.bare.map((cpu) => cpu.page.toFixed(1)).join(', ')}): ${described(bare)}`);
  console.log(`renderer + GPU process while playing: ${(ours.page / band.page).toFixed(2)} x the floor ` +
    `(goal <= 1.15), ${(ours.page / bare.page).toFixed(2)} x the whole-screen bare page (goal <= 1); ` +
    `above the idle bare page (goal 0): at the title ${(titleCpu.page - idleCpu.page).toFixed(1)} points, ` +
    `at the second title ${(soundTitleCpu.page - idleCpu.page).toFixed(1)}, paused ${(pausedCpu.page - idleCpu.page).toFixed(1)} ` +
    `(${(pausedCpu.page / idleCpu.page).toFixed(2)} x; the worklet alone ${(soundCpu.page - idleCpu.page).toFixed(1)} above it)`);
  console.log(`sound samples missed (played as silence) in each 10 s played: ${rounds.missed.join(', ')}`);
} finally {
  await browser.close();
  server.close();
  rmSync(bareFolder, { recursive: true, force: true });
}
