// The on-screen controls of a touch screen and the gamepad's standard mapping, both pressing the
// keyboard's keys.
import { PAD_BUTTON_COUNT, STICK } from './facts.js';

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

// What each control of a standard gamepad presses, [code, key, buttons, stick]: the buttons as the
// program's table has them (the window's), and the left stick as the arrows, `stick(pad)` the
// stick's travel towards the key's direction.
function gamepadKeys(game) {
  const keys = new Map();
  for (let index = 0; index < PAD_BUTTON_COUNT; ++index) {
    const code = game.UTF8ToString(game._cis_pad_button_code(index));
    if (code === '') continue;
    const key = game.UTF8ToString(game._cis_pad_button_key(index));
    if (!keys.has(code)) keys.set(code, { key, buttons: [] });
    keys.get(code).buttons.push(index);
  }
  const stick = {
    ArrowUp: (pad) => -pad.axes[1],
    ArrowDown: (pad) => pad.axes[1],
    ArrowLeft: (pad) => -pad.axes[0],
    ArrowRight: (pad) => pad.axes[0],
  };
  return [...keys].map(([code, { key, buttons }]) => [code, key, buttons, stick[code]]);
}

// As the window's stick: a direction pressed past the press point stays until the stick falls
// back below the release point.
function stickHolds(held, travel) {
  return travel >= (held ? STICK.releaseBelow : STICK.pressAt);
}

function button(pad, index) {
  return pad.buttons[index]?.pressed ?? false;
}

export function setUpGamepads(keys) {
  const GAMEPAD_KEYS = gamepadKeys(keys.game);
  let polling = false;
  const pressed = new Set();
  const heldByStick = new Set();
  const poll = () => {
    const pads = [...navigator.getGamepads()].filter((pad) => pad && pad.mapping === 'standard');
    for (const [code, key, buttons, stick] of GAMEPAD_KEYS) {
      const byStick = stick !== undefined && pads.some((pad) => stickHolds(heldByStick.has(code), stick(pad)));
      if (byStick) heldByStick.add(code); else heldByStick.delete(code);
      const now = byStick || pads.some((pad) => buttons.some((index) => button(pad, index)));
      if (now && !pressed.has(code)) { pressed.add(code); keys.press(code, key); }
      if (!now && pressed.has(code)) { pressed.delete(code); keys.release(code, key); }
    }
    if (pads.length > 0) requestAnimationFrame(poll); else polling = false;
  };
  window.addEventListener('gamepadconnected', () => {
    if (!polling) { polling = true; requestAnimationFrame(poll); }
  });
}
