// The page in headless Chromium: navigation to the title drawn, five times; then Chromium's CPU
// (all of its processes) at the title and while a game is played at a 1280 x 960 page, and the
// sound's samples that came too late to play.
import { readFileSync, readdirSync } from 'node:fs';
import { launchBrowser, openPage, servePage } from '../tests/web/harness.mjs';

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

function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    const fields = statFields(pid);
    if (fields) ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
  }
  return ticks / TICKS_PER_SECOND;
}

async function cpuPercent(pids, page, seconds) {
  const before = cpuSeconds(pids);
  const start = performance.now();
  await page.waitForTimeout(seconds * 1000);
  return (100 * (cpuSeconds(pids) - before)) / ((performance.now() - start) / 1000);
}

const server = await servePage();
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
  // Chromium's processes: this one's descendants that are not the server.
  const pids = processTree(process.pid).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('chrom');
    } catch {
      return false;
    }
  });
  await page.waitForTimeout(1000);
  const titleCpu = await cpuPercent(pids, page, 5);
  await page.keyboard.press('Space');
  await page.waitForTimeout(500);
  await page.keyboard.press('Space');
  await page.waitForTimeout(3000);  // the alarm before play
  // Steering and firing now and then, as a player would.
  const playing = setInterval(() => {
    page.keyboard.press(['ArrowLeft', 'ArrowRight', 'F1'][Math.floor(Math.random() * 3)]).catch(() => {});
  }, 400);
  const missedBefore = await page.evaluate(() => window.cisPage.missedSamples());
  const playingCpu = await cpuPercent(pids, page, 10);
  clearInterval(playing);
  const missed = (await page.evaluate(() => window.cisPage.missedSamples())) - missedBefore;
  console.log(`Chromium's CPU at the title: ${titleCpu.toFixed(1)} % of one core`);
  console.log(`Chromium's CPU while playing at 1280 x 960: ${playingCpu.toFixed(1)} % of one core`);
  console.log(`sound samples missed (played as silence) in those 10 s: ${missed}`);
} finally {
  await browser.close();
  server.close();
}
