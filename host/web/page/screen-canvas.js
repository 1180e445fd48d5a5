// The picture through a 2D canvas the size of the screen magnified by whole pixels. Each new
// screen goes straight into the canvas's image, and only the bands of rows that changed are put
// into the canvas: the browser then redraws only those, smoothing them the rest of the way as it
// scales the canvas to the picture's size. The program marks the rows that changed since the
// screen before, so that only those are compared.
import { SCREEN_WIDTH, SCREEN_HEIGHT } from './facts.js';

// Changed rows this close together are put in one piece: fewer, larger pieces cost less.
const ROWS_APART = 8;

export class CanvasScreen {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.resize(1, 1);
  }

  // The canvas's own pixels: `across` of them a screen pixel, `down` a screen row. The canvas is
  // blank after this, and so is the image that mirrors it: the next screen goes in whole.
  resize(across, down) {
    this.across = across;
    this.down = down;
    this.canvas.width = across * SCREEN_WIDTH;
    this.canvas.height = down * SCREEN_HEIGHT;
    this.image = new ImageData(this.canvas.width, this.canvas.height);
    this.imagePixels = new Uint32Array(this.image.data.buffer);
  }

  // The screen's RGBA bytes; a pixel the image holds already is left alone. `changedRows` (a
  // byte a row, 0 where the row is the previous screen's) limits the comparison to the others;
  // without it every row is compared.
  draw(pixels, changedRows = null) {
    const from = new Uint32Array(pixels.buffer, pixels.byteOffset, SCREEN_WIDTH * SCREEN_HEIGHT);
    const to = this.imagePixels;
    const { across, down } = this;
    const width = this.canvas.width;
    let band = null;  // the changed rows not put yet: top, bottom and the columns between
    for (let row = 0; row < SCREEN_HEIGHT; ++row) {
      const source = row * SCREEN_WIDTH;
      const first = row * down * width;
      let left = -1;
      let right = -1;
      for (let column = changedRows && !changedRows[row] ? SCREEN_WIDTH : 0; column < SCREEN_WIDTH; ++column) {
        const colour = from[source + column];
        const at = first + column * across;
        if (to[at] === colour) continue;
        if (left < 0) left = column;
        right = column;
        to.fill(colour, at, at + across);
      }
      if (left < 0) {
        if (band && row - band.bottom > ROWS_APART) {
          this.put(band);
          band = null;
        }
        continue;
      }
      for (let copy = 1; copy < down; ++copy) {
        to.copyWithin(first + copy * width + left * across, first + left * across, first + (right + 1) * across);
      }
      if (!band) band = { top: row, bottom: row, left, right };
      band.bottom = row;
      band.left = Math.min(band.left, left);
      band.right = Math.max(band.right, right);
    }
    if (band) this.put(band);
  }

  put({ top, bottom, left, right }) {
    const { across, down } = this;
    this.context.putImageData(this.image, 0, 0, left * across, top * down,
      (right + 1 - left) * across, (bottom + 1 - top) * down);
  }
}
