// Keys for the game: the keyboard's events as they come (the program maps KeyboardEvent.code and
// .key onto the PC's keys), and keys held on a touch screen or a gamepad, repeated as a PC
// keyboard repeats a key held down.

import { MODIFIER } from './facts.js';

// Keys the browser keeps for itself: reload, full screen, its developer tools, and Tab, which
// takes the keyboard to the page's controls.
const BROWSER_KEYS = new Set(['F5', 'F11', 'F12', 'Tab']);
const SLIDER_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);
// Once the program has ended, its last screen still asks "play again? (Y/N)": these keys answer
// yes, as the fire button and the space bar (every other button of a gamepad) do.
const NEW_GAME_KEYS = new Set(['KeyY', 'Enter', 'NumpadEnter', 'Space', 'F1']);

export class KeyInput {
  constructor(game, onFirstKey) {
    this.game = game;
    this.onFirstKey = onFirstKey;
    this.held = new Map();  // code -> repeat timer
    this.takenByControl = new Set();  // codes held down that a control of the page took
    // While no program runs (it has ended): what a key that answers yes does instead; null while
    // the program runs and takes every key.
    this.afterEnd = null;
    this.swallowUp = null;  // the key whose key-up belongs to the new game's start, not its keys
    window.addEventListener('keydown', (event) => this.keyboard(event, true));
    window.addEventListener('keyup', (event) => this.keyboard(event, false));
    window.addEventListener('blur', () => this.releaseAll());
  }

  // Does a focused control of the page take this key? A button takes Enter and Space, a slider
  // its arrows; Escape gives the keyboard back to the game. Every other key is the game's.
  controlTakes(event) {
    const target = event.target;
    if (target instanceof HTMLAnchorElement) return ['Enter', 'NumpadEnter', 'Escape'].includes(event.code);
    if (target instanceof HTMLButtonElement) return ['Enter', 'NumpadEnter', 'Space', 'Escape'].includes(event.code);
    if (target instanceof HTMLInputElement) return target.type !== 'range' || SLIDER_KEYS.has(event.code) || event.code === 'Escape';
    return false;
  }

  keyboard(event, down) {
    if (BROWSER_KEYS.has(event.code) || event.metaKey) return;
    // A key that went down to a control (Escape then leaves it) comes up there too.
    if (down ? this.controlTakes(event) : this.takenByControl.delete(event.code)) {
      if (down) this.takenByControl.add(event.code);
      if (down && event.code === 'Escape') event.target.blur();
      return;
    }
    // The key that started a new game: its repeats and its key-up belong to no game.
    if (event.code === this.swallowUp) {
      if (down && !event.repeat) {
        this.swallowUp = null;
      } else {
        if (!down) this.swallowUp = null;
        event.preventDefault();
        return;
      }
    }
    if (down) this.onFirstKey();
    if (this.afterEnd) {
      if (down && this.answersYes(event.code)) {
        event.preventDefault();
        this.swallowUp = event.code;
      }
      return;
    }
    const modifiers = (event.shiftKey ? MODIFIER.shift : 0) | (event.ctrlKey ? MODIFIER.ctrl : 0) | (event.altKey ? MODIFIER.alt : 0);
    const known = this.send(event.code, event.key, modifiers, down);
    // The page takes the keys it gives the game (F1, the arrows, Space...) from the browser,
    // but not the browser's own shortcuts.
    if (known && !(event.ctrlKey && !['ControlLeft', 'ControlRight'].includes(event.code))) {
      event.preventDefault();
    }
  }

  // After the end, a yes starts a new game; true when the key was one.
  answersYes(code) {
    if (!NEW_GAME_KEYS.has(code)) return false;
    this.afterEnd();
    return true;
  }

  // Straight into the program: ccall would take the waiting game's place in Asyncify.
  send(code, key, modifiers, down) {
    const game = this.game;
    const codeBytes = game.lengthBytesUTF8(code) + 1;
    const keyBytes = game.lengthBytesUTF8(key) + 1;
    const text = game._malloc(codeBytes + keyBytes);
    game.stringToUTF8(code, text, codeBytes);
    game.stringToUTF8(key, text + codeBytes, keyBytes);
    const known = game._cis_key(text, text + codeBytes, modifiers, down ? 1 : 0) !== 0;
    game._free(text);
    return known;
  }

  // One stroke of a key, down and up at once.
  strike(code, key) {
    this.onFirstKey();
    if (this.afterEnd) {
      this.answersYes(code);
      return;
    }
    this.send(code, key, 0, true);
    this.send(code, key, 0, false);
  }

  // A key held from a touch control or a gamepad: down now, again while held, up on release. The
  // program says when each repeat is due, as the window repeats a held pad's keys.
  press(code, key) {
    if (this.held.has(code)) return;
    this.onFirstKey();
    if (this.afterEnd) {
      this.answersYes(code);
      return;
    }
    this.send(code, key, 0, true);
    const game = this.game;
    let due = game._cis_first_repeat(performance.now());
    const repeat = () => {
      this.send(code, key, 0, true);
      const now = performance.now();
      due = game._cis_next_repeat(due, now);
      this.held.set(code, setTimeout(repeat, due - now));
    };
    this.held.set(code, setTimeout(repeat, due - performance.now()));
  }

  release(code, key) {
    if (!this.held.has(code)) return;
    clearTimeout(this.held.get(code));
    this.held.delete(code);
    this.send(code, key, 0, false);
  }

  releaseAll() {
    for (const code of [...this.held.keys()]) this.release(code, code);
  }
}
