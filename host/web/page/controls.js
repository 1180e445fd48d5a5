// The on-screen controls of a touch screen and the gamepad's standard mapping, both pressing the
// keyboard's keys, as the window maps a pad: the d-pad and the left stick are the arrows, the
// south button F1, Start Y, Back/Select Q, and every other button the space bar, which passes
// the titles.
const STICK_THRESHOLD = 0.5;

export function setUpTouchControls(panel, keys) {
  const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  panel.hidden = !touchScreen;
  for (const button of panel.querySelectorAll('button[data-code]')) {
    const { code, key } = button.dataset;
    const down = (event) => {
      event.preventDefault();
      button.setPointerCapture?.(event.pointerId);
      button.classList.add('pressed');
      keys.press(code, key);
    };
    const up = (event) => {
      event.preventDefault();
      button.classList.remove('pressed');
      keys.release(code, key);
    };
    button.addEventListener('pointerdown', down);
    button.addEventListener('pointerup', up);
    button.addEventListener('pointercancel', up);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }
}

// What each control of a standard gamepad presses: [code, key, is it pressed?].
const GAMEPAD_KEYS = [
  ['ArrowUp', 'ArrowUp', (pad) => button(pad, 12) || pad.axes[1] < -STICK_THRESHOLD],
  ['ArrowDown', 'ArrowDown', (pad) => button(pad, 13) || pad.axes[1] > STICK_THRESHOLD],
  ['ArrowLeft', 'ArrowLeft', (pad) => button(pad, 14) || pad.axes[0] < -STICK_THRESHOLD],
  ['ArrowRight', 'ArrowRight', (pad) => button(pad, 15) || pad.axes[0] > STICK_THRESHOLD],
  ['F1', 'F1', (pad) => button(pad, 0)],
  ['KeyY', 'y', (pad) => button(pad, 9)],
  ['KeyQ', 'q', (pad) => button(pad, 8)],
  ['Space', ' ', (pad) => OTHER_BUTTONS.some((index) => button(pad, index))],
];
// B, X, Y, the shoulder buttons and triggers, the stick presses, the home button.
const OTHER_BUTTONS = [1, 2, 3, 4, 5, 6, 7, 10, 11, 16];

function button(pad, index) {
  return pad.buttons[index]?.pressed ?? false;
}

export function setUpGamepads(keys) {
  let polling = false;
  const pressed = new Set();
  const poll = () => {
    const pads = [...navigator.getGamepads()].filter((pad) => pad && pad.mapping === 'standard');
    for (const [code, key, isPressed] of GAMEPAD_KEYS) {
      const now = pads.some(isPressed);
      if (now && !pressed.has(code)) { pressed.add(code); keys.press(code, key); }
      if (!now && pressed.has(code)) { pressed.delete(code); keys.release(code, key); }
    }
    if (pads.length > 0) requestAnimationFrame(poll); else polling = false;
  };
  window.addEventListener('gamepadconnected', () => {
    if (!polling) { polling = true; requestAnimationFrame(poll); }
  });
}
