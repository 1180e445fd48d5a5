// Replays to play: a file the player opens or drops, an entry the score board offers to watch,
// the address the page was opened with. The program takes each file once, and plays the one it
// took: a damaged one says so and leaves the live run as it was.
import { fetchReplay, readReplayFile, ReplayError } from './replays.js';
import { say, failed } from './notices.js';

export class ReplayLoading {
  // `run(request)` starts a run as the page's runs do.
  constructor(game, run) {
    this.game = game;
    this.run = run;
  }

  // Resolves to whether the replay was played.
  async play(bytesPromise, name) {
    const game = this.game;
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
    this.run({ replay: { name } });
    return true;
  }

  playFile(file) {
    return this.play(readReplayFile(file), file.name).catch(failed);
  }

  playFrom(address, name) {
    return this.play(fetchReplay(address), name).catch(failed);
  }

  // The page's ?replay= address, read once: a reload then starts a game of the player's, not
  // this replay again. Resolves to whether one was played.
  async playFromPageAddress() {
    const address = new URLSearchParams(location.search).get('replay');
    if (address === null) return false;
    const page = new URL(location.href);
    page.searchParams.delete('replay');
    history.replaceState(history.state, '', page);
    return this.play(fetchReplay(address), address);
  }
}
