// The page in headless Chromium: navigation to the title drawn, five times; then Chromium's CPU
// (its renderer and GPU processes, and all of its processes by kind) at the title, while a game
// is played at a 1280 x 960 page and while it is paused, and the sound's samples that came too
// late to play; beside them, a bare page that puts a 640 x 350 image into a canvas on every
// animation frame, scaled to the picture's size.
import { readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, newTestContext, openPage, scratchDir, servePage } from '../tests/web/harness.mjs';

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
const bareFolder = scratchDir();
const barePage = join(bareFolder, 'bare.html');
writeFileSync(barePage, BARE_PAGE);

const chromiumProcesses = () => processTree(process.pid).filter((pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chrom');
  } catch {
    return false;
  }
});

const server = await servePage({ 'bare.html': barePage });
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

  const page = await openPage(browser, server.url, { viewport: { width: 1280, height: 960 } });
  await page.waitForTimeout(1000);
  const titleCpu = await cpuPercent(chromiumProcesses, page, 5);
  await page.keyboard.press('Space');
  await page.waitForTimeout(500);
  await page.keyboard.press('Space');
  await page.waitForTimeout(3000);  // the alarm before play
  // Steering and firing now and then, as a player would.
  const playing = setInterval(() => {
    page.keyboard.press(['ArrowLeft', 'ArrowRight', 'F1'][Math.floor(Math.random() * 3)]).catch(() => {});
  }, 400);
  const missedBefore = await page.evaluate(() => window.cisPage.missedSamples());
  const drawnPlaying = await page.evaluate(() => window.cisPage.framesDrawn());
  const playingCpu = await cpuPercent(chromiumProcesses, page, 10);
  const framesPlaying = (await page.evaluate(() => window.cisPage.framesDrawn())) - drawnPlaying;
  clearInterval(playing);
  const missed = (await page.evaluate(() => window.cisPage.missedSamples())) - missedBefore;
  const drawnBefore = await page.evaluate(() => window.cisPage.framesDrawn());
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => window.cisPage.heldStill());
  const pausedCpu = await cpuPercent(chromiumProcesses, page, 5);
  const drawnPaused = (await page.evaluate(() => window.cisPage.framesDrawn())) - drawnBefore;
  const picture = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  });
  await page.close();

  const bare = await (await newTestContext(browser, { viewport: { width: 1280, height: 960 } })).newPage();
  await bare.goto(new URL('bare.html', server.url).href);
  await bare.evaluate(({ left, top, width, height }) => Object.assign(document.getElementById('c').style,
    { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` }), picture);
  await bare.waitForTimeout(1000);
  const bareCpu = await cpuPercent(chromiumProcesses, bare, 10);
  await bare.close();

  console.log(`Chromium at the title: ${described(titleCpu)}`);
  console.log(`Chromium while playing at 1280 x 960, ${(framesPlaying / 10).toFixed(0)} new screens a second: ` +
    `${described(playingCpu)}; renderer + GPU process ${(playingCpu.page / bareCpu.page).toFixed(2)} of the ` +
    `bare canvas page's`);
  console.log(`Chromium while paused, ${drawnPaused} frames drawn: ${described(pausedCpu)}`);
  console.log(`a bare page putting 640 x 350 into a canvas every animation frame, scaled to ` +
    `${picture.width.toFixed(0)} x ${picture.height.toFixed(0)}: ${described(bareCpu)}`);
  console.log(`sound samples missed (played as silence) in those 10 s: ${missed}`);
} finally {
  await browser.close();
  server.close();
  rmSync(bareFolder, { recursive: true, force: true });
}
