// The bar's own controls: full screen, mute and volume, saving the player's replay, a new game,
// leaving a replay, opening one (chosen or dropped on the page).
import { download } from './replays.js';
import { say } from './notices.js';

const $ = (id) => document.getElementById(id);

export function wireBar({ speaker, runs, view, newGame, leaveReplay, replays }) {
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen?.({ navigationUI: 'hide' });
  });
  const mute = $('mute');
  const showMute = () => {
    mute.setAttribute('aria-pressed', String(speaker.muted));
    mute.textContent = speaker.muted ? 'Unmute' : 'Mute';
  };
  mute.addEventListener('click', () => { speaker.setMuted(!speaker.muted); showMute(); });
  showMute();
  const volume = $('volume');
  volume.value = String(speaker.volume);
  volume.addEventListener('input', () => speaker.setVolume(Number(volume.value)));
  $('save-replay').addEventListener('click', async () => {
    if (runs.live && !runs.live.request.replay) await runs.end();
    if (view.lastRecording) download(view.lastRecording);
    else say('there is no game of yours to save yet');
  });
  $('new-game').addEventListener('click', newGame);
  $('leave-replay').addEventListener('click', leaveReplay);
  $('open-replay').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) replays.playFile(file);
  });
  $('choose-replay').addEventListener('click', () => $('open-replay').click());
  // Buttons clicked with a pointer give the keyboard back to the game; a keyboard player's focus
  // stays where Tab took it.
  for (const control of document.querySelectorAll('#bar button, #bar input')) {
    control.addEventListener('click', (event) => { if (event.detail > 0) control.blur(); });
  }
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer.files[0];
    if (file) replays.playFile(file);
  });
}
