// One run of the program at a time: the player's game or a replay. A request while one runs
// ends it first, and of the requests made meanwhile the last wins, so that the program is only
// ever started with no run live.
export class Runs {
  // `handlers.started(request)` and `handlers.ended(request, status)` frame each run.
  constructor(game, handlers) {
    this.game = game;
    this.handlers = handlers;
    this.live = null;     // the live run's request and its end, or null
    this.wanted = null;   // the request to run once the live run has ended
    this.switching = null;
  }

  // `request`: { replay: null } for a new game, with `challenge: { day, timeOfDay }` for the day's
  // challenge; { replay: { name } } for a replay, the one the program loaded last (ReplayLoading
  // asks for it as soon as the program has taken the file).
  // Resolves once the request (or one made after it) has started.
  request(request) {
    this.wanted = request;
    this.switching ??= this.switchToWanted().finally(() => { this.switching = null; });
    return this.switching;
  }

  async switchToWanted() {
    while (this.wanted) {
      await this.end();
      const request = this.wanted;
      this.wanted = null;
      this.start(request);
    }
  }

  // Ends the live run, if any; resolves once it has ended.
  async end() {
    if (!this.live) return;
    this.game._cis_quit();
    await this.live.ended;
  }

  start(request) {
    const game = this.game;
    const challengeError = setChallenge(game, request.challenge);
    if (challengeError) throw new Error(`the challenge could not be played: ${challengeError}`);
    // The one call through ccall: it resolves when the run ends.
    const running = game.ccall('cis_run', 'number', ['number', 'number'],
      [hundredthsNow(), request.replay ? 1 : 0], { async: true });
    const live = { request };
    live.ended = running.then((status) => {
      if (status < 0) throw new Error('the program refused a second run');
      this.live = null;
      this.handlers.ended(request, status);
    });
    this.live = live;
    this.handlers.started(request);
  }
}

// The next run's challenge, or none. A straight call: no run is live now, and ccall would
// take a waiting game's place in Asyncify were one waiting.
function setChallenge(game, challenge) {
  const day = challenge?.day ?? '';
  const bytes = game.lengthBytesUTF8(day) + 1;
  const text = game._malloc(bytes);
  game.stringToUTF8(day, text, bytes);
  const error = game.UTF8ToString(game._cis_set_challenge(text, challenge?.timeOfDay ?? 0));
  game._free(text);
  return error;
}

function hundredthsNow() {
  const now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
    Math.floor(now.getMilliseconds() / 10);
}
