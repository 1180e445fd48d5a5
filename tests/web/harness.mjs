// What the page's tests share: the programs under test, a served copy of the page, Chromium
// driven by playwright-core, the native runner's screens, and reading the page's screen.
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';

export const SOURCE_DIR = resolve(import.meta.dirname, '../..');
const BUILD_DIR = resolve(process.env.CIS_BUILD_DIR ?? join(SOURCE_DIR, 'build/dev'));
const WEB_BUILD_DIR = resolve(process.env.CIS_WEB_BUILD_DIR ?? join(SOURCE_DIR, 'build/web'));
export const SIM = join(BUILD_DIR, 'intercept-shield-sim');
export const NATIVE_PARITY = join(BUILD_DIR, 'session-parity');
export const NODE_PARITY = join(WEB_BUILD_DIR, 'session-parity.js');
export const SITE = join(WEB_BUILD_DIR, 'site');
export const WIDTH = 640;
export const HEIGHT = 350;

export function scratchDir() {
  return mkdtempSync(join(tmpdir(), 'cis-web-'));
}

// The page's folder copied with `extras` (name -> path) beside it, served on 127.0.0.1.
export async function servePage(extras = {}) {
  const folder = scratchDir();
  cpSync(SITE, folder, { recursive: true });
  for (const [name, path] of Object.entries(extras)) cpSync(path, join(folder, name));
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

export async function openPage(browser, url, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 960 }, ...contextOptions });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  page.errors = errors;
  return page;
}

// The game's 640 x 350 screen as the page last drew it: RGBA bytes (base64 on the way).
export async function screenOf(page) {
  return new Uint8Array(Buffer.from(await page.evaluate(() => window.cisPage.screenPixels()), 'base64'));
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

// How many pixels of rows [first, end) differ between two screens.
export function differingPixels(a, b, first = 0, end = HEIGHT) {
  let count = 0;
  for (let i = first * WIDTH; i < end * WIDTH; ++i) {
    if (a[i * 4] !== b[i * 4] || a[i * 4 + 1] !== b[i * 4 + 1] || a[i * 4 + 2] !== b[i * 4 + 2]) ++count;
  }
  return count;
}

export function colourAt(screen, x, y) {
  const i = (y * WIDTH + x) * 4;
  return [screen[i], screen[i + 1], screen[i + 2]];
}

// The pixels of one colour in rows [first, end): how many, and their mean position.
export function pixelsOf(screen, colour, first = 0, end = HEIGHT) {
  let count = 0;
  let sumX = 0;
  let sumY = 0;
  for (let y = first; y < end; ++y) {
    for (let x = 0; x < WIDTH; ++x) {
      const i = (y * WIDTH + x) * 4;
      if (screen[i] === colour[0] && screen[i + 1] === colour[1] && screen[i + 2] === colour[2]) {
        ++count;
        sumX += x;
        sumY += y;
      }
    }
  }
  return { count, x: count ? sumX / count : NaN, y: count ? sumY / count : NaN };
}

// Polls the page's screen until `accept(screen)` holds; the last screen if it never does.
export async function waitForScreen(page, accept, timeoutMs = 5000) {
  const until = Date.now() + timeoutMs;
  let screen;
  do {
    screen = await screenOf(page);
    if (accept(screen)) return screen;
    await page.waitForTimeout(50);
  } while (Date.now() < until);
  return screen;
}
