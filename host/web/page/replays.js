// Replay files in and out of the page: from a same-origin URL, a dropped or chosen file, and the
// run's own as a download. What a file holds is only ever handed to the program to parse.
import { MAX_REPLAY_BYTES } from './facts.js';

export class ReplayError extends Error {}

export async function fetchReplay(address) {
  let url;
  try {
    url = new URL(address, location.href);
  } catch {
    throw new ReplayError(`the replay address ${JSON.stringify(address)} is not a URL`);
  }
  if (url.origin !== location.origin) {
    throw new ReplayError('replays are loaded from this site only');
  }
  let response;
  try {
    response = await fetch(url, { credentials: 'same-origin' });
  } catch (error) {
    throw new ReplayError(`the replay ${url.pathname} could not be loaded (${error.message})`);
  }
  if (!response.ok) {
    throw new ReplayError(`the replay ${url.pathname} could not be loaded (HTTP ${response.status})`);
  }
  const length = Number(response.headers.get('Content-Length') ?? 0);
  if (length > MAX_REPLAY_BYTES) throw new ReplayError('the replay file is too large');
  return new Uint8Array(await response.arrayBuffer());
}

export async function readReplayFile(file) {
  if (file.size > MAX_REPLAY_BYTES) throw new ReplayError(`${file.name} is too large for a replay`);
  return new Uint8Array(await file.arrayBuffer());
}

// The file is named by the local time, as the game's clock runs on it.
export function download(text, now = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  const stamp = `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-` +
    `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}`;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = `intercept-shield-${stamp}.replay`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
