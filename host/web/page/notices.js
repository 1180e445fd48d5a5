// What the page tells the player in words: the status beside the bar (a short line, whole on a
// tap), the notice below the picture, and a failure of the program, after which it cannot be
// trusted to run again.
const $ = (id) => document.getElementById(id);

export function say(text) {
  $('status').textContent = text;
  $('status').title = text;
}

export function notice(text) {
  $('notice').textContent = text;
}

export function failed(error) {
  const message = error instanceof Error ? error.message : String(error);
  notice(`The program stopped: ${message}. Reload the page to play again.`);
  document.body.dataset.failed = 'true';
}

// Whatever goes wrong shows in the notice: a trap inside the program, a promise nobody waited for.
export function showFailures() {
  window.addEventListener('error', (event) => failed(event.error ?? event.message));
  window.addEventListener('unhandledrejection', (event) => failed(event.reason));
}
