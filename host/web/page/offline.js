// Offline once loaded: the service worker keeps this build's files. Another build published is
// offered with one click; so is installing the page as an app, where the browser allows it.
// Resolves to the copy's handle (its check for a new build), or nothing where there is none.
import { keepUpToDate, offerInstall } from './updates.js';

const $ = (id) => document.getElementById(id);

export function keepOffline() {
  const updates = keepUpToDate((take) => {
    $('update').hidden = false;
    $('update').onclick = take;
  }).catch((error) => console.warn('no offline copy:', error));
  offerInstall($('install'));
  return updates;
}
