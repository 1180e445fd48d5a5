// Keeps the bar as high whatever the run: the save button as wide with either label, and New
// game and Leave replay, which never show together, as wide as each other; while neither shows,
// Play a replay keeps their room (play.css), measured once here as --slot-width.
export function keepBarSteady() {
  const save = document.getElementById('save-replay');
  const shown = save.textContent;
  let widest = 0;
  for (const text of ['Stop and save replay', 'Save replay']) {
    save.textContent = text;
    widest = Math.max(widest, save.getBoundingClientRect().width);
  }
  save.textContent = shown;
  save.style.minWidth = `${Math.ceil(widest)}px`;

  const slot = ['new-game', 'leave-replay'].map((id) => document.getElementById(id));
  let slotWidth = 0;
  for (const button of slot) {
    const hidden = button.hidden;
    button.hidden = false;
    slotWidth = Math.max(slotWidth, button.getBoundingClientRect().width);
    button.hidden = hidden;
  }
  for (const button of slot) button.style.minWidth = `${Math.ceil(slotWidth)}px`;
  document.body.style.setProperty('--slot-width', `${Math.ceil(slotWidth)}px`);
}
