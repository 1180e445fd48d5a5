// The game's words for assistive technology: what the screen asks of the player and its status
// line (people left, missiles destroyed), as text beside the picture, written only when it
// changes; and the game's own Pause, shown on the page.
import { STATUS_PHASE } from './facts.js';

export class LiveStatus {
  constructor(game, region, pausedBadge) {
    this.game = game;
    this.region = region;
    this.pausedBadge = pausedBadge;
    this.text = '';
    this.paused = false;
  }

  // Reads the program's status: cheap, and the page's text is touched only when its words change.
  update() {
    const game = this.game;
    const [phase, people, destroyed, paused] = new Int32Array(game.HEAP32.buffer, game._cis_status(), 4);
    const missiles = `${destroyed} ${destroyed === 1 ? 'missile' : 'missiles'} destroyed`;
    let text = '';
    if (phase === STATUS_PHASE.titles) text = 'Continental Intercept Shield. Press any key to continue.';
    else if (phase === STATUS_PHASE.play) text = `${people} million people left, ${missiles}.`;
    else if (phase === STATUS_PHASE.question) text = `Game over, ${missiles}. Do you want to play again? Y or N.`;
    if (paused) text = `Paused. Any key goes on. ${text}`;
    if (text !== this.text) {
      this.text = text;
      this.region.textContent = text;
    }
    if (Boolean(paused) !== this.paused) {
      this.paused = Boolean(paused);
      this.pausedBadge.hidden = !this.paused;
      document.body.dataset.paused = String(this.paused);
    }
  }
}
