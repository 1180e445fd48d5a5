// What the page's tests share: the programs under test, a served copy of the page, Chromium
// driven by playwright-core, the native runner's screens, and reading the page's screen.
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const SOURCE_DIR = resolve(import.meta.dirname, '../..');
const BUILD_DIR = resolve(process.env.CIS_BUILD_DIR ?? join(SOURCE_DIR, 'build/dev'));
const WEB_BUILD_DIR = resolve(process.env.CIS_WEB_BUILD_DIR ?? join(SOURCE_DIR, 'build/web'));
export const SIM = join(BUILD_DIR, 'intercept-shield-sim');
export const NATIVE_PARITY = join(BUILD_DIR, 'run-parity');
export const NODE_PARITY = join(WEB_BUILD_DIR, 'run-parity.js');
export const SITE = join(WEB_BUILD_DIR, 'site');
export const WIDTH = 640;
export const HEIGHT = 350;

export function scratchDir() {
  return mkdtempSync(join(tmpdir(), 'cis-web-'));
}

// Another build of the site, made as the build makes it (host/web/make_site.cmake), from the
// page's sources changed by `change(folder)`: its folder.
export function makeSite(change) {
  const work = scratchDir();
  const page = join(work, 'page');
  cpSync(join(SOURCE_DIR, 'host/web/page'), page, { recursive: true });
  change(page);
  execFileSync('cmake', [`-DSITE=${join(work, 'site')}`, `-DSTAMP=${join(work, 'stamp')}`, `-DPAGE=${page}`,
    `-DICONS=${join(WEB_BUILD_DIR, 'icons')}`, `-DSCREENSHOT=${join(SOURCE_DIR, 'docs/web-page.png')}`,
    `-DPROGRAM=${join(WEB_BUILD_DIR, 'host/web/intercept-shield-web')}`, '-P', join(SOURCE_DIR, 'host/web/make_site.cmake')]);
  return join(work, 'site');
}

// The build a site folder holds, as its service worker names it.
export const buildVersionOf = (site) =>
  /const BUILD_VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1];

// The page's folder copied with `extras` (name -> path) beside it, served on 127.0.0.1. An extra
// in a file's place replaces its precompressed copies too.
export async function servePage(extras = {}) {
  const folder = scratchDir();
  cpSync(SITE, folder, { recursive: true });
  for (const [name, path] of Object.entries(extras)) {
    cpSync(path, join(folder, name));
    for (const copy of [`${name}.br`, `${name}.gz`]) rmSync(join(folder, copy), { force: true });
  }
  const server = spawn('python3', [join(SOURCE_DIR, 'tools/serve-web'), folder],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((done, fail) => {
    server.on('exit', (code) => fail(new Error(`serve-web exited with ${code}`)));
    createInterface({ input: server.stdout }).once('line', done);
  });
  return {
    url: address,
    folder,
    close() {
      server.kill();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

const BOARD = join(BUILD_DIR, 'intercept-shield-board');

// The page served by the board server, over a SQLite file of its own.
export async function serveBoard() {
  const folder = scratchDir();
  cpSync(SITE, join(folder, 'site'), { recursive: true });
  const server = spawn(BOARD, ['--port', '0', '--site', join(folder, 'site'),
    '--sqlite', join(folder, 'board.sqlite')], { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((done, fail) => {
    server.on('exit', (code) => fail(new Error(`the board server exited with ${code}`)));
    createInterface({ input: server.stdout }).once('line', done);
  });
  return {
    url: line.replace(/^listening on /, ''),
    close() {
      server.kill();
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// A folder served as the plainest static host does: Last-Modified, and nothing of caching.
export async function servePlainly(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder, '0'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((done, fail) => {
    server.on('exit', (code) => fail(new Error(`http.server exited with ${code}`)));
    createInterface({ input: server.stdout }).on('line', (line) => {
      const found = /port (\d+)/.exec(line);
      if (found) done(found[1]);
    });
  });
  return { url: `http://127.0.0.1:${port}/`, close: () => server.kill() };
}

export async function launchBrowser() {
  const args = ['--disable-gpu', '--autoplay-policy=no-user-gesture-required', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), args });
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

// A wait on a condition: long, since a loaded machine may be slow, and never a measure of speed.
export const PATIENCE_MS = 90_000;

// A browser context whose pages carry the tests' screen tools (see installScreenWatch).
export async function newTestContext(browser, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, ...options });
  context.setDefaultTimeout(PATIENCE_MS);
  await context.addInitScript(installScreenWatch, screenTools.toString());
  return context;
}

export async function openPage(browser, url, contextOptions = {}) {
  const context = await newTestContext(browser, contextOptions);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  page.errors = errors;
  return page;
}

// In the page: the screen tools, the screens a test handed over by name, and watches: each looks
// at the screen now and at every frame the page draws after it, in the page, so that no frame
// goes by unseen and no copy of the screen leaves the page until one is accepted.
function installScreenWatch(toolsSource) {
  const tools = (0, eval)(`(${toolsSource})`)();
  const screens = {};
  const watches = [];
  window.cisTest = {
    ...tools,
    screens,
    addScreen(name, base64) {
      screens[name] = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    },
    // Starts a watch for the first screen that `test` takes; its number for result().
    watch(testSource, arg, timeoutMs) {
      const test = (0, eval)(`(${testSource})`);
      const watch = {};
      watch.done = new Promise((resolve, reject) => {
        let stop = () => {};
        const timer = setTimeout(() => {
          stop();
          const page = window.cisPage;
          reject(new Error(`no frame in ${timeoutMs} ms passed ${testSource} (frames drawn ` +
            `${page.framesDrawn()}, held still ${page.heldStill()}, hidden ${document.hidden})`));
        }, timeoutMs);
        const look = (screen) => {
          const value = test(screen, window.cisTest, arg);
          if (!value) return false;
          stop();
          clearTimeout(timer);
          watch.screen = screen.slice();
          resolve(value);
          return true;
        };
        if (!look(window.cisPage.screenPixels())) stop = window.cisPage.watchFrames(look);
      });
      watch.done.catch(() => {});
      return watches.push(watch) - 1;
    },
    // The value of the watch's test, and the screen it took as base64.
    async result(id) {
      const value = await watches[id].done;
      const pixels = watches[id].screen;
      let text = '';
      for (let i = 0; i < pixels.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
      }
      return { value, screen: btoa(text) };
    },
  };
}

// Starts watching the frames the page draws for one that `test(screen, tools, arg)` takes (it
// runs in the page and sees only its arguments); returns once the watch is on, with result(),
// which gives the test's value and that screen. `screens` (name -> RGBA bytes) are handed to the
// page once and found in tools.screens. The result throws after `timeoutMs`.
export async function watchScreen(page, test, { arg = null, screens = {}, timeoutMs = PATIENCE_MS } = {}) {
  for (const [name, screen] of Object.entries(screens)) {
    if (await page.evaluate((n) => n in window.cisTest.screens, name)) continue;
    await page.evaluate(([n, b]) => window.cisTest.addScreen(n, b), [name, Buffer.from(screen).toString('base64')]);
  }
  const id = await page.evaluate(([source, a, ms]) => window.cisTest.watch(source, a, ms),
    [test.toString(), arg, timeoutMs]);
  return {
    async result() {
      const { value, screen } = await page.evaluate((n) => window.cisTest.result(n), id);
      return { value, screen: new Uint8Array(Buffer.from(screen, 'base64')) };
    },
  };
}

// The screen now or the first frame after it that `test` takes: { value, screen }.
export async function waitForScreen(page, test, options) {
  return (await watchScreen(page, test, options)).result();
}

// Waits for a screen whose rows [first, end), columns [left, right) are those of `expected`
// (named `name` in the page).
export async function waitForSameScreen(page, name, expected, first = 0, end = HEIGHT, left = 0, right = WIDTH) {
  const area = [first, end, left, right];
  try {
    return (await waitForScreen(page, (s, t, [n, a]) => t.differingPixels(s, t.screens[n], ...a) === 0,
      { arg: [name, area], screens: { [name]: expected } })).screen;
  } catch (error) {
    // What the page shows instead, kept for a look (raw RGBA, 640 x 350).
    const shown = await screenOf(page);
    const kept = join(scratchDir(), `${name.replace(/\W/g, '-')}.rgba`);
    writeFileSync(kept, shown);
    throw new Error(`${error.message}\n${name}: ${differingPixels(shown, expected, ...area)} pixels differ now; ` +
      `the screen is in ${kept}`);
  }
}

// The game's 640 x 350 screen as the page last drew it: RGBA bytes.
export async function screenOf(page) {
  return new Uint8Array(Buffer.from(await page.evaluate(() => {
    const pixels = window.cisPage.screenPixels();
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }), 'base64'));
}

// The native runner's screen after `args` (--keys, --until, --replay...): RGBA bytes.
export function nativeScreen(args) {
  const dir = scratchDir();
  try {
    execFileSync(SIM, [...args, '--screen', join(dir, 'screen.png')]);
    return readPng(readFileSync(join(dir, 'screen.png')));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Our own PNG writer's files: 8-bit RGB, not interlaced. As RGBA, opaque.
export function readPng(bytes) {
  let offset = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('ascii', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not an 8-bit RGB PNG');
    }
    if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const p = left + up - upLeft;
      const pa = Math.abs(p - left);
      const pb = Math.abs(p - up);
      const pc = Math.abs(p - upLeft);
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      const predictor = [0, left, up, (left + up) >> 1, paeth][filter];
      rgb[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba.set(rgb.subarray(i * 3, i * 3 + 3), i * 4);
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

// The screen tools, written once for node and for the page (which gets their source).
export function screenTools() {
  const width = 640;
  const height = 350;
  // How many pixels of rows [first, end), columns [left, right) differ between two screens.
  function differingPixels(a, b, first = 0, end = height, left = 0, right = width) {
    let count = 0;
    for (let y = first; y < end; ++y) {
      for (let i = y * width + left; i < y * width + right; ++i) {
        if (a[i * 4] !== b[i * 4] || a[i * 4 + 1] !== b[i * 4 + 1] || a[i * 4 + 2] !== b[i * 4 + 2]) ++count;
      }
    }
    return count;
  }
  function colourAt(screen, x, y) {
    const i = (y * width + x) * 4;
    return [screen[i], screen[i + 1], screen[i + 2]];
  }
  // The pixels of one colour in rows [first, end): how many, and their mean position.
  function pixelsOf(screen, colour, first = 0, end = height) {
    let count = 0;
    let sumX = 0;
    let sumY = 0;
    for (let y = first; y < end; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = (y * width + x) * 4;
        if (screen[i] === colour[0] && screen[i + 1] === colour[1] && screen[i + 2] === colour[2]) {
          ++count;
          sumX += x;
          sumY += y;
        }
      }
    }
    return { count, x: count ? sumX / count : NaN, y: count ? sumY / count : NaN };
  }
  return { differingPixels, colourAt, pixelsOf };
}
export const { differingPixels, colourAt, pixelsOf } = screenTools();
