// Keeps the bar as high whatever the session: a button whose label changes is as wide as its
// longest label, measured once.
export function keepBarSteady(labels) {
  for (const [id, texts] of Object.entries(labels)) {
    const button = document.getElementById(id);
    const shown = button.textContent;
    let widest = 0;
    for (const text of texts) {
      button.textContent = text;
      widest = Math.max(widest, button.getBoundingClientRect().width);
    }
    button.textContent = shown;
    button.style.minWidth = `${Math.ceil(widest)}px`;
  }
}
