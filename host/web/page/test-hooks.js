// For the page's tests: the screen's pixels as last drawn and each frame as it is drawn, the
// game held still by a pause, the sound (the loudest played, the samples rendered and missed,
// whether the audio context runs), the run's replay, the offline copy's check for a new build.
import { HELD_STILL } from './facts.js';

export function setTestHooks({ game, frames, speaker, view, updates }) {
  window.cisPage = {
    screenPixels: () => frames.lastScreen(),
    watchFrames: (watch) => frames.watch(watch),
    framesDrawn: () => frames.count,
    heldStill: () => {
      const { paused, published } = pauseState(game);
      return paused && published;
    },
    pauseState: () => pauseState(game),
    loudestPlayed: () => speaker.loudestPlayed,
    samplesRendered: () => speaker.samplesRendered,
    soundsPlayed: () => speaker.soundsPlayed,
    soundState: () => speaker.context?.state ?? 'none',
    recording: () => view.lastRecording,
    startSound: () => speaker.start(),
    frameTimes: () => frames.times,
    missedSamples: () => speaker.missedSamples,
    checkForUpdate: async () => (await updates)?.check(),
  };
}

// Whether the game is held by Pause, and whether every change of its screen is published.
function pauseState(game) {
  const bits = game._cis_held_still();
  return { paused: (bits & HELD_STILL.paused) !== 0, published: (bits & HELD_STILL.published) !== 0 };
}
