// The 640 x 350 screen on the page: the 4:3 picture the window would show in the same space,
// magnified by whole pixels first (rows stay even, text crisp) and smoothed only for the rest.
import { SCREEN_WIDTH, SCREEN_HEIGHT } from './facts.js';

export { SCREEN_WIDTH, SCREEN_HEIGHT };

export class Picture {
  constructor(game, area, canvas) {
    this.game = game;
    this.area = area;
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.source = document.createElement('canvas');
    this.source.width = SCREEN_WIDTH;
    this.source.height = SCREEN_HEIGHT;
    this.sourceContext = this.source.getContext('2d');
    this.magnified = document.createElement('canvas');
    this.magnifiedContext = this.magnified.getContext('2d', { alpha: false });
    new ResizeObserver(() => this.layout()).observe(area);
    this.watchPixelRatio();
    this.layout();
  }

  // A new devicePixelRatio (a zoom, a move to another display) calls for a new layout.
  watchPixelRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    query.addEventListener('change', () => { this.layout(); this.watchPixelRatio(); }, { once: true });
  }

  layout() {
    const ratio = window.devicePixelRatio || 1;
    const box = this.area.getBoundingClientRect();
    const width = Math.max(1, Math.floor(box.width * ratio));
    const height = Math.max(1, Math.floor(box.height * ratio));
    const at = this.game._cis_fit_picture(width, height) >> 2;
    const [x, y, w, h] = this.game.HEAP32.subarray(at, at + 4);
    this.canvas.width = w;
    this.canvas.height = h;
    Object.assign(this.canvas.style, {
      left: `${x / ratio}px`, top: `${y / ratio}px`, width: `${w / ratio}px`, height: `${h / ratio}px`,
    });
    // Whole multiples of the screen's pixels: the width's below the picture's, the height the
    // picture's own where it is a whole multiple of the rows.
    const across = Math.max(1, Math.floor(w / SCREEN_WIDTH));
    const down = Math.max(1, Math.floor(h / SCREEN_HEIGHT));
    this.magnified.width = across * SCREEN_WIDTH;
    this.magnified.height = down * SCREEN_HEIGHT;
    this.redraw();
  }

  // A frame of 640 x 350 RGBA pixels at `pointer` in the program's memory.
  show(pointer) {
    const pixels = new Uint8ClampedArray(this.game.HEAPU8.buffer, pointer, SCREEN_WIDTH * SCREEN_HEIGHT * 4);
    this.sourceContext.putImageData(new ImageData(pixels, SCREEN_WIDTH, SCREEN_HEIGHT), 0, 0);
    this.redraw();
  }

  redraw() {
    const m = this.magnifiedContext;
    m.imageSmoothingEnabled = false;
    m.drawImage(this.source, 0, 0, this.magnified.width, this.magnified.height);
    const c = this.context;
    c.imageSmoothingEnabled = true;
    c.imageSmoothingQuality = 'low';
    c.drawImage(this.magnified, 0, 0, this.canvas.width, this.canvas.height);
  }
}
