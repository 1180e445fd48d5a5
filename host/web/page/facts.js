// What the page must know of the program (its sound's rate and chunk, the screen's size, the
// modifier bits of a key, the largest replay file, the gamepad's buttons and stick, the bits of a
// game standing still, the phases of its status, the score board's rules), read from the program
// itself once it has loaded, so that the two never disagree. A module that starts before the
// program has loaded (the board) waits for `factsRead`.
export let SAMPLE_RATE;
export let AUDIO_CHUNK;
export let SCREEN_WIDTH;
export let SCREEN_HEIGHT;
export let MODIFIER;
export let MAX_REPLAY_BYTES;
export let PAD_BUTTON_COUNT;
// The stick's travel towards a direction (0 to 1) at which it presses and below which it lets go.
export let STICK;
export let HELD_STILL;
// What cis_status() says the screen asks of the player: titles, play, question.
export let STATUS_PHASE;
export let BOARD;

let factsReadNow;
export const factsRead = new Promise((resolve) => { factsReadNow = resolve; });

export function readFacts(game) {
  const facts = JSON.parse(game.UTF8ToString(game._cis_facts()));
  SAMPLE_RATE = facts.sampleRate;
  AUDIO_CHUNK = facts.audioChunk;
  SCREEN_WIDTH = facts.screenWidth;
  SCREEN_HEIGHT = facts.screenHeight;
  MODIFIER = Object.freeze(facts.modifiers);
  MAX_REPLAY_BYTES = facts.maxReplayBytes;
  PAD_BUTTON_COUNT = facts.padButtonCount;
  const { fullTravel, pressAt, releaseBelow } = facts.stick;
  STICK = Object.freeze({ pressAt: pressAt / fullTravel, releaseBelow: releaseBelow / fullTravel });
  HELD_STILL = Object.freeze(facts.heldStill);
  STATUS_PHASE = Object.freeze(facts.statusPhase);
  BOARD = Object.freeze(facts.board);
  factsReadNow();
}
