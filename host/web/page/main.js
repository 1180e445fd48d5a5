// The page: loads the program, runs one session at a time (the player's game, or a replay), and
// wires the picture, the sound, the keys, the touch controls, the gamepads and the replays to it.
import { Picture, SCREEN_WIDTH, SCREEN_HEIGHT } from './picture.js';
import { Speaker } from './sound.js';
import { KeyInput } from './keys.js';
import { setUpTouchControls, setUpGamepads } from './controls.js';
import { fetchReplay, readReplayFile, download, ReplayError } from './replays.js';
import { Sessions } from './sessions.js';
import { readFacts } from './facts.js';
import { LiveStatus } from './live-status.js';
import { keepBarSteady } from './bar.js';
import { loadGame } from './loading.js';
import { keepUpToDate, offerInstall } from './updates.js';
import { showWholeOnTap } from './whole-text.js';

const $ = (id) => document.getElementById(id);

// The game's waits: a timer for the time left, then a message to resume, so that the timer the
// game sets next is no nested one (browsers hold those back by 4 ms).
// A wait with no end (the game held by Pause, or a title waiting with all of it shown) tells
// `onStill`, once the program has left the call.
function makeWaiter(onStill) {
  const channel = new MessageChannel();
  const resumes = [];
  channel.port1.onmessage = () => resumes.shift()?.();
  let pending = null;
  const resumeSoon = (wakeUp) => { resumes.push(wakeUp); channel.port2.postMessage(0); };
  return {
    cisWait(delayMs, wakeUp) {
      const wait = { wakeUp, timer: 0 };
      if (delayMs < 0) queueMicrotask(onStill);
      pending = wait;
      wait.end = () => {
        if (pending !== wait) return;
        pending = null;
        clearTimeout(wait.timer);
        resumeSoon(wakeUp);
      };
      if (delayMs >= 0.05) wait.timer = setTimeout(wait.end, delayMs);
      else if (delayMs >= 0) wait.end();
    },
    cisWake() { pending?.end(); },
  };
}

let picture = null;
let liveStatus = null;
let framePending = false;
function framePublished() {
  if (framePending) return;
  framePending = true;
  requestAnimationFrame(drawFrame);
}
const frameTimes = [];  // when each of the first frames was shown, ms since navigation
// The page's tests see each frame drawn through these; with none watching they cost nothing.
const frameWatchers = new Set();
let framesDrawn = 0;
const screenAt = (pointer) => new Uint8Array(game.HEAPU8.buffer, pointer, SCREEN_WIDTH * SCREEN_HEIGHT * 4);
function drawFrame() {
  framePending = false;
  const pointer = game._cis_take_frame();
  if (!pointer) return;
  picture.show(pointer, true);
  ++framesDrawn;
  liveStatus?.update();
  if (frameTimes.length < 100) frameTimes.push(performance.now());
  for (const watch of frameWatchers) watch(screenAt(pointer));
}

function say(text) {
  $('status').textContent = text;
  $('status').title = text;
}
function notice(text) {
  $('notice').textContent = text;
}

// Whatever goes wrong shows in the notice: the program that cannot load, a trap inside it, a
// promise nobody waited for. After that the program cannot be trusted to run again.
function failed(error) {
  const message = error instanceof Error ? error.message : String(error);
  notice(`The program stopped: ${message}. Reload the page to play again.`);
  document.body.dataset.failed = 'true';
}
window.addEventListener('error', (event) => failed(event.error ?? event.message));
window.addEventListener('unhandledrejection', (event) => failed(event.reason));

// The program's download shown as it goes; a failure says why, with Reload, and goes no further.
const game = await loadGame({ ...makeWaiter(() => liveStatus?.update()), cisFramePublished: framePublished });
readFacts(game);
picture = new Picture(game, $('screen-area'), $('screen'));
const speaker = new Speaker(game);
const keys = new KeyInput(game, () => speaker.start());
setUpTouchControls($('touch-controls'), keys);
setUpGamepads(keys);
window.addEventListener('pointerdown', () => speaker.start());
// A tap on the picture passes the titles, as a key does; never the play-again question, but once
// the program has ended it starts a new game.
$('screen-area').addEventListener('pointerdown', () => {
  if (keys.afterEnd || game._cis_before_game_start()) keys.strike('Space', ' ');
});
liveStatus = new LiveStatus(game, $('live-status'), $('paused'));
keepBarSteady();

// --- Sessions ---
let lastRecording = '';  // the player's last game, kept while a replay plays after it

function replayEndText(name) {
  const verdict = game.UTF8ToString(game._cis_replay_verdict());
  if (!verdict) return `You left the replay of ${name}.`;
  if (verdict === 'matches') return `The replay of ${name} ended: it matches its recording.`;
  if (verdict === 'matches without sound') {
    return `The replay of ${name} ended: it matches its recording, whose file holds no sound to compare.`;
  }
  return `The replay of ${name} ended, and ${verdict.replace(/^differs: /, 'differs from its recording in ')}.`;
}

const sessions = new Sessions(game, {
  started(request) {
    delete document.body.dataset.ended;
    keys.afterEnd = null;
    notice('');
    $('new-game').hidden = true;
    $('save-replay').textContent = request.replay ? 'Save replay' : 'Stop and save replay';
    $('replay-label').textContent = request.replay ? `Replay: ${request.replay.name}` : '';
    $('replay-label').hidden = $('leave-replay').hidden = !request.replay;
    document.body.dataset.session = request.replay ? 'replay' : 'game';
    game._cis_page_hidden(document.hidden ? 1 : 0);
  },
  ended(request, status) {
    drawFrame();
    if (!request.replay) {
      lastRecording = game.UTF8ToString(game._cis_recording());
      const next = sessions.wanted;
      if (next && lastRecording) {
        say(`your game was stopped for the ${next.replay ? 'replay' : next.challenge ? 'challenge' : 'new game'}: Save replay keeps it`);
      }
    }
    const message = game.UTF8ToString(game._cis_end_message());
    if (message) notice(`The program stopped: ${message}`);
    else notice(request.replay ? replayEndText(request.replay.name) : 'The program ended. Y, Enter or a tap on the picture starts a new game.');
    keys.afterEnd = () => { if (!sessions.live && !sessions.switching) newGame(); };
    $('new-game').hidden = false;
    $('save-replay').textContent = 'Save replay';
    $('replay-label').hidden = $('leave-replay').hidden = true;
    delete document.body.dataset.session;
    document.body.dataset.ended = request.replay ? 'replay' : 'program';
    document.body.dataset.status = String(status);
    liveStatus.update();
  },
});
const replayPlays = () => Boolean(sessions.live?.request.replay);
const leaveReplay = () => { if (replayPlays()) sessions.end().catch(failed); };
// Escape leaves a replay (it takes no keys of the player's).
window.addEventListener('keydown', (event) => {
  if (event.code !== 'Escape' || !replayPlays()) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  leaveReplay();
}, { capture: true });
const run = (request) => sessions.request(request).catch(failed);

function newGame() {
  return run({ replay: null });
}

// The score board's "Today's challenge" (board.js): a new game of the day's challenge, { day,
// timeOfDay } as the board gives it, from whatever runs now.
window.addEventListener('cis-challenge', (event) => {
  say('');
  run({ replay: null, challenge: event.detail });
});
// The board's Watch: its entry played here as a replay, { address, name }; a game of the
// player's that it stops is kept for Save replay.
window.addEventListener('cis-watch', (event) => {
  playReplay(fetchReplay(event.detail.address), event.detail.name).catch(failed);
});

// Checks the file first: a damaged one says so and leaves the session as it was.
async function playReplay(bytesPromise, name) {
  let bytes;
  try {
    bytes = await bytesPromise;
    const pointer = game._malloc(Math.max(1, bytes.length));
    game.HEAPU8.set(bytes, pointer);
    const error = game.UTF8ToString(game._cis_load_replay(pointer, bytes.length));
    game._free(pointer);
    if (error) throw new ReplayError(`not played: ${error}`);
  } catch (error) {
    if (!(error instanceof ReplayError)) throw error;
    say(error.message);
    return false;
  }
  say('');
  run({ replay: { bytes, name } });
  return true;
}
const playReplayFile = (file) => playReplay(readReplayFile(file), file.name).catch(failed);

// --- The page's own controls ---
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
  if (sessions.live && !sessions.live.request.replay) await sessions.end();
  if (lastRecording) download(lastRecording);
  else say('there is no game of yours to save yet');
});
$('new-game').addEventListener('click', newGame);
$('leave-replay').addEventListener('click', leaveReplay);
$('open-replay').addEventListener('change', (event) => {
  const file = event.target.files[0];
  event.target.value = '';
  if (file) playReplayFile(file);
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
  if (file) playReplayFile(file);
});

// A hidden page pauses the game as the Pause key does, and takes it up again when shown.
document.addEventListener('visibilitychange', () => {
  game._cis_page_hidden(document.hidden ? 1 : 0);
  speaker.setHidden(document.hidden);
});

// Offline once loaded: the service worker keeps this build's files. Another build published
// is offered with one click; so is installing the page as an app, where the browser allows it.
const updates = keepUpToDate((take) => {
  $('update').hidden = false;
  $('update').onclick = take;
}).catch((error) => console.warn('no offline copy:', error));
offerInstall($('install'));
showWholeOnTap($('status'), $('status-whole'));

// For the page's tests: the screen's pixels as last drawn and each frame as it is drawn, the
// game held still by a pause, the loudest sound played, the session's replay.
window.cisPage = {
  screenPixels: () => {
    const pointer = game._cis_last_frame();
    return pointer ? screenAt(pointer) : new Uint8Array(SCREEN_WIDTH * SCREEN_HEIGHT * 4);
  },
  watchFrames: (watch) => {
    frameWatchers.add(watch);
    return () => frameWatchers.delete(watch);
  },
  framesDrawn: () => framesDrawn,
  heldStill: () => game._cis_held_still() === 3,
  pauseState: () => game._cis_held_still(),
  loudestPlayed: () => speaker.loudestPlayed,
  samplesRendered: () => speaker.samplesRendered,
  recording: () => lastRecording,
  startSound: () => speaker.start(),
  frameTimes: () => frameTimes,
  missedSamples: () => speaker.missedSamples,
  checkForUpdate: async () => (await updates)?.check(),
};

const replayAddress = new URLSearchParams(location.search).get('replay');
// Read once: a reload then starts a game of the player's, not this replay again.
if (replayAddress !== null) {
  const address = new URL(location.href);
  address.searchParams.delete('replay');
  history.replaceState(history.state, '', address);
}
if (replayAddress === null || !(await playReplay(fetchReplay(replayAddress), replayAddress))) {
  newGame();
}
document.body.dataset.ready = 'true';
