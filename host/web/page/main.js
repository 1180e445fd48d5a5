// The page: loads the program, runs one run at a time (the player's game, or a replay), and
// wires the picture, the sound, the keys, the touch controls, the gamepads, the bar and the
// replays to it. Each job lives in a module of its own; this only joins them.
import { Picture } from './picture.js';
import { Speaker } from './sound.js';
import { KeyInput } from './keys.js';
import { setUpTouchControls, setUpGamepads } from './controls.js';
import { Runs } from './runs.js';
import { readFacts } from './facts.js';
import { LiveStatus } from './live-status.js';
import { keepBarSteady } from './bar.js';
import { loadGame } from './loading.js';
import { showWholeOnTap } from './whole-text.js';
import { makeWaiter } from './waiter.js';
import { Frames } from './frames.js';
import { say, failed, showFailures } from './notices.js';
import { RunView } from './run-view.js';
import { ReplayLoading } from './replay-loading.js';
import { setUpShortcuts } from './shortcuts.js';
import { wireBar } from './bar-controls.js';
import { keepOffline } from './offline.js';
import { setTestHooks } from './test-hooks.js';

const $ = (id) => document.getElementById(id);

showFailures();
const frames = new Frames();
let liveStatus = null;
let speaker = null;
// While the game stands still, the speaker sleeps once its sound has played; a key wakes both.
const waiter = makeWaiter({
  still: () => { liveStatus?.update(); speaker?.hold(); },
  goesOn: () => speaker?.release(),
});

// The program's download shown as it goes; a failure says why, with Reload, and goes no further.
const game = await loadGame({ ...waiter, cisFramePublished: frames.published });
readFacts(game);
const picture = new Picture(game, $('screen-area'), $('screen'));
speaker = new Speaker(game);
const keys = new KeyInput(game, () => speaker.start());
setUpTouchControls($('touch-controls'), keys);
setUpGamepads(keys);
window.addEventListener('pointerdown', () => speaker.start());
liveStatus = new LiveStatus(game, $('live-status'), $('paused'));
frames.attach(game, picture, () => liveStatus.update());
keepBarSteady();

const view = new RunView(game, { keys, speaker, liveStatus, frames, newGame: () => newGame() });
const runs = new Runs(game, view);
view.runs = runs;
const run = (request) => runs.request(request).catch(failed);
const newGame = () => run({ replay: null });
const leaveReplay = () => { if (view.replayPlays()) runs.end().catch(failed); };
const replays = new ReplayLoading(game, run);

// The score board's "Today's challenge" (board.js): a new game of the day's challenge, { day,
// timeOfDay } as the board gives it, from whatever runs now.
window.addEventListener('cis-challenge', (event) => {
  say('');
  run({ replay: null, challenge: event.detail });
});
// The board's Watch: its entry played here as a replay, { address, name }; a game of the
// player's that it stops is kept for Save replay.
window.addEventListener('cis-watch', (event) => replays.playFrom(event.detail.address, event.detail.name));

setUpShortcuts(game, { keys, view, leaveReplay, picture: $('screen-area') });
wireBar({ speaker, runs, view, newGame, leaveReplay, replays });

// A hidden page pauses the game as the Pause key does, and takes it up again when shown.
document.addEventListener('visibilitychange', () => {
  game._cis_page_hidden(document.hidden ? 1 : 0);
  speaker.setHidden(document.hidden);
});

const updates = keepOffline();
showWholeOnTap($('status'), $('status-whole'));
setTestHooks({ game, frames, speaker, view, updates });

if (!(await replays.playFromPageAddress())) newGame();
document.body.dataset.ready = 'true';
