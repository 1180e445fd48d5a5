// For the page's tests: the screen's pixels as last drawn and each frame as it is drawn, the
// game held still by a pause, the sound (the loudest played, the samples rendered and missed,
// whether the audio context runs), the run's replay, the offline copy's check for a new build.
export function setTestHooks({ game, frames, speaker, view, updates }) {
  window.cisPage = {
    screenPixels: () => frames.lastScreen(),
    watchFrames: (watch) => frames.watch(watch),
    framesDrawn: () => frames.count,
    heldStill: () => game._cis_held_still() === 3,
    pauseState: () => game._cis_held_still(),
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
