// New builds as publishers put them up: the build the server has is read from its worker's script
// (never from the host's dates, which an older build copied with its own dates would give the
// lie), a build other than the page's is installed beside it, and the player is offered it with
// one click. The browser's offer to install the page as an app is a button too.
import { BUILD_VERSION } from './build.js';

const workerAddress = (version) => `sw.js?build=${version}`;
const versionOf = (worker) => (worker ? new URL(worker.scriptURL).searchParams.get('build') : null);

// The build the server has now, or null when it cannot be reached.
async function publishedVersion() {
  try {
    const response = await fetch('sw.js', { cache: 'no-store' });
    if (!response.ok) return null;
    return /const BUILD_VERSION = '([0-9a-f]+)'/.exec(await response.text())?.[1] ?? null;
  } catch {
    return null;
  }
}

// `offer(take)` shows that another build is ready; take() switches to it.
export async function keepUpToDate(offer) {
  const workers = navigator.serviceWorker;
  if (!workers || location.protocol === 'file:') return { check: async () => {} };
  let registration = await workers.getRegistration();
  const firstVisit = !registration;
  const register = async (version) => {
    try {
      registration = await workers.register(workerAddress(version), { updateViaCache: 'none' });
      registration.addEventListener('updatefound', () => {
        registration.installing?.addEventListener('statechange', offerIfReady);
      });
    } catch (error) {
      console.warn('no offline copy:', error);
    }
  };
  const offerIfReady = () => {
    const ready = registration?.waiting ?? registration?.active;
    if (!ready || versionOf(ready) === BUILD_VERSION) return;
    offer(() => {
      if (ready.state === 'activated') {
        location.reload();
        return;
      }
      ready.addEventListener('statechange', () => { if (ready.state === 'activated') location.reload(); });
      ready.postMessage('take-over');
    });
  };
  const check = async () => {
    const latest = await publishedVersion();
    const newest = registration?.installing ?? registration?.waiting ?? registration?.active;
    if (latest && versionOf(newest) !== latest) await register(latest);
    offerIfReady();
  };
  workers.addEventListener('controllerchange', offerIfReady);
  // A first visit registers the page's own build (its files are those the page has just
  // loaded); later visits ask the server, and again whenever the page is shown.
  if (firstVisit) await register(BUILD_VERSION);
  else await check();
  document.addEventListener('visibilitychange', () => { if (!document.hidden) check(); });
  return { check };
}

// The browser's own prompt to install the page as an app, behind `button`, where it offers one.
export function offerInstall(button) {
  let prompt = null;
  window.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault();
    prompt = event;
    button.hidden = false;
  });
  window.addEventListener('appinstalled', () => { button.hidden = true; });
  button.addEventListener('click', async () => {
    if (!prompt) return;
    const offered = prompt;
    prompt = null;
    button.hidden = true;
    await offered.prompt();
  });
}
