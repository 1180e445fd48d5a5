// What the page must know of the program (its sound's rate and chunk, the screen's size, the
// modifier bits of a key, the largest replay file), read from the program itself once it has
// loaded, so that the two never disagree.
export let SAMPLE_RATE;
export let AUDIO_CHUNK;
export let SCREEN_WIDTH;
export let SCREEN_HEIGHT;
export let MODIFIER;
export let MAX_REPLAY_BYTES;

export function readFacts(game) {
  const facts = JSON.parse(game.UTF8ToString(game._cis_facts()));
  SAMPLE_RATE = facts.sampleRate;
  AUDIO_CHUNK = facts.audioChunk;
  SCREEN_WIDTH = facts.screenWidth;
  SCREEN_HEIGHT = facts.screenHeight;
  MODIFIER = Object.freeze(facts.modifiers);
  MAX_REPLAY_BYTES = facts.maxReplayBytes;
}
