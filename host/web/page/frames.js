// The game's frames onto the page: each screen the program publishes is drawn in the next
// animation frame, the newest of them only. The page's tests see each frame drawn through the
// watchers; with none watching they cost nothing.
import { SCREEN_WIDTH, SCREEN_HEIGHT } from './facts.js';

export class Frames {
  constructor() {
    this.game = null;
    this.picture = null;
    this.drawn = () => {};  // after each frame drawn
    this.pending = false;
    this.count = 0;
    this.times = [];  // when each of the first frames was shown, ms since navigation
    this.watchers = new Set();
    this.published = () => this.request();
  }

  // The program and the picture to draw into, once both are there.
  attach(game, picture, drawn) {
    this.game = game;
    this.picture = picture;
    this.drawn = drawn;
  }

  request() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => this.draw());
  }

  // The newest screen, if the picture does not show it yet.
  draw() {
    this.pending = false;
    const pointer = this.game._cis_take_frame();
    if (!pointer) return;
    this.picture.show(pointer, true);
    ++this.count;
    this.drawn();
    if (this.times.length < 100) this.times.push(performance.now());
    for (const watch of this.watchers) watch(this.screenAt(pointer));
  }

  screenAt(pointer) {
    return new Uint8Array(this.game.HEAPU8.buffer, pointer, SCREEN_WIDTH * SCREEN_HEIGHT * 4);
  }

  // The screen's pixels as last drawn (black before the first).
  lastScreen() {
    const pointer = this.game._cis_last_frame();
    return pointer ? this.screenAt(pointer) : new Uint8Array(SCREEN_WIDTH * SCREEN_HEIGHT * 4);
  }

  watch(watcher) {
    this.watchers.add(watcher);
    return () => this.watchers.delete(watcher);
  }
}
