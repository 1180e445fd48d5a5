// A message cut short to keep to its line shows whole when tapped or clicked (a tooltip is never
// shown on a touch screen), above the bar, until the next tap anywhere.
export function showWholeOnTap(line, whole) {
  const hide = () => { whole.hidden = true; };
  line.addEventListener('click', (event) => {
    if (!whole.hidden || line.scrollWidth <= line.clientWidth) return;
    event.stopPropagation();
    whole.textContent = line.textContent;
    whole.hidden = false;
    window.addEventListener('pointerdown', hide, { once: true, capture: true });
  });
  new MutationObserver(hide).observe(line, { childList: true, characterData: true, subtree: true });
}
