// What the page shows of each run: the bar's buttons and labels for a game or a replay, the
// notice at its end (the program's own message, a replay's verdict), the body's state for the
// style sheets, and the player's last recording, kept while a replay plays after it.
import { say, notice } from './notices.js';

const $ = (id) => document.getElementById(id);

export class RunView {
  // `parts`: { keys, speaker, liveStatus, frames, newGame }; `runs` is set once made from this.
  constructor(game, parts) {
    this.game = game;
    this.parts = parts;
    this.runs = null;
    this.lastRecording = '';
  }

  started(request) {
    const { keys, speaker } = this.parts;
    delete document.body.dataset.ended;
    keys.afterEnd = null;
    notice('');
    $('new-game').hidden = true;
    $('save-replay').textContent = request.replay ? 'Save replay' : 'Stop and save replay';
    $('replay-label').textContent = request.replay ? `Replay: ${request.replay.name}` : '';
    $('replay-label').hidden = $('leave-replay').hidden = !request.replay;
    document.body.dataset.run = request.replay ? 'replay' : 'game';
    this.game._cis_page_hidden(document.hidden ? 1 : 0);
    speaker.release();
  }

  ended(request, status) {
    const { keys, speaker, liveStatus, frames, newGame } = this.parts;
    const game = this.game;
    frames.draw();
    if (!request.replay) {
      this.lastRecording = game.UTF8ToString(game._cis_recording());
      const next = this.runs.wanted;
      if (next && this.lastRecording) {
        say(`your game was stopped for the ${next.replay ? 'replay' : next.challenge ? 'challenge' : 'new game'}: Save replay keeps it`);
      }
    }
    const message = game.UTF8ToString(game._cis_end_message());
    if (message) notice(`The program stopped: ${message}`);
    else notice(request.replay ? this.replayEndText(request.replay.name) : 'The program ended. Y, Enter or a tap on the picture starts a new game.');
    keys.afterEnd = () => { if (!this.runs.live && !this.runs.switching) newGame(); };
    $('new-game').hidden = false;
    $('save-replay').textContent = 'Save replay';
    $('replay-label').hidden = $('leave-replay').hidden = true;
    delete document.body.dataset.run;
    document.body.dataset.ended = request.replay ? 'replay' : 'program';
    document.body.dataset.status = String(status);
    liveStatus.update();
    // Nothing runs until a new one starts: the speaker sleeps once the last sound has played.
    speaker.hold();
  }

  replayEndText(name) {
    const verdict = JSON.parse(this.game.UTF8ToString(this.game._cis_replay_verdict()));
    if (!verdict) return `You left the replay of ${name}.`;
    if (verdict.matches && verdict.soundChecked) return `The replay of ${name} ended: it matches its recording.`;
    if (verdict.matches) {
      return `The replay of ${name} ended: it matches its recording, whose file holds no sound to compare.`;
    }
    const differences = verdict.differences.map((what) => differenceNamed(what, verdict)).join(', ');
    return `The replay of ${name} ended, and differs from its recording in ${differences}.`;
  }

  replayPlays() {
    return Boolean(this.runs.live?.request.replay);
  }
}

// What differs, as the player reads it.
function differenceNamed(what, verdict) {
  switch (what) {
    case 'end': return verdict.stoppedByError ? 'the end (a run-time error stopped it)' : 'the end (how or when the run stopped)';
    case 'screen': return 'the final screen';
    case 'state': return 'the final state';
    case 'sound': return 'the sound';
    default: return what;
  }
}
