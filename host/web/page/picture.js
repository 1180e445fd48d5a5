// The 640 x 350 screen on the page: the 4:3 picture the window would show in the same space,
// magnified by whole pixels first (rows stay even, text crisp) and smoothed only for the rest.
// Each new screen is put into the canvas in one step, and nothing is drawn while it stays.
import { SCREEN_WIDTH, SCREEN_HEIGHT } from './facts.js';
import { CanvasScreen } from './screen-canvas.js';

export { SCREEN_WIDTH, SCREEN_HEIGHT };

export class Picture {
  constructor(game, area, canvas) {
    this.game = game;
    this.area = area;
    this.canvas = canvas;
    this.screen = new CanvasScreen(canvas);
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
    Object.assign(this.canvas.style, {
      left: `${x / ratio}px`, top: `${y / ratio}px`, width: `${w / ratio}px`, height: `${h / ratio}px`,
    });
    // Whole multiples of the screen's pixels: the width's below the picture's, the height the
    // picture's own where it is a whole multiple of the rows.
    const across = Math.max(1, Math.floor(w / SCREEN_WIDTH));
    const down = Math.max(1, Math.floor(h / SCREEN_HEIGHT));
    if (across === this.screen.across && down === this.screen.down) return;
    this.screen.resize(across, down);  // which leaves the canvas blank
    // The run's screen as last drawn: a run that replaced the one drawn has its own.
    const pointer = this.game._cis_last_frame();
    if (pointer) this.show(pointer);
  }

  // A frame of 640 x 350 RGBA pixels at `pointer` in the program's memory, followed by a byte a
  // row that marks the rows changed since the frame before; `marked`: those marks hold for what
  // the canvas shows (a new frame, not one drawn again after a resize).
  show(pointer, marked = false) {
    const bytes = SCREEN_WIDTH * SCREEN_HEIGHT * 4;
    const heap = this.game.HEAPU8.buffer;
    this.screen.draw(new Uint8Array(heap, pointer, bytes),
      marked ? new Uint8Array(heap, pointer + bytes, SCREEN_HEIGHT) : null);
  }
}
