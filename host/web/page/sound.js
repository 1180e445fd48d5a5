// The speaker in WebAudio: the program renders the samples (the window's renderer and speaker
// filter); an AudioWorklet plays them, or a ScriptProcessor where worklets are not to be had (a
// page that is not a secure context). Browsers allow sound only after a gesture: start() is
// called on the first key or tap. The volume and mute are kept by the browser. While the game
// is held still (paused, a title waiting for its key, the program ended) and what it sounded has
// played out, the audio context is suspended: nothing is rendered and nothing wakes the page. The
// pace clock goes on by the wall clock meanwhile, and the first samples after the context resumes
// join it where it stands (the program's stream takes the gap for a device that stalled).
import { SAMPLE_RATE, AUDIO_CHUNK } from './facts.js';

// The worklet's code comes with the page's other files, not at the first key: a build published
// in between never gives this page its worklet.
const workletCode = fetch(new URL('audio-worklet.js', import.meta.url))
  .then((response) => (response.ok ? response.blob() : Promise.reject(new Error(`worklet: ${response.status}`))))
  .then((code) => URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
workletCode.catch(() => {});

const PREFILL_CHUNKS = 4;  // queued ahead of the worklet: about 43 ms
const FALLBACK_BUFFER = 1024;
const AUDIBLE = 0.01;  // a magnitude well above the filter's fading tail
// Held still, this many chunks of silence rendered since the hold began mean the game's last
// sound has played: beyond the stream's latency behind the game (three chunks) and the game's lead
// on the clock, and what the worklet has queued is silence too.
const SILENT_CHUNKS_BEFORE_SUSPEND = PREFILL_CHUNKS + 8;

export class Speaker {
  constructor(game) {
    this.game = game;
    this.context = null;
    this.starting = null;
    this.missedSamples = 0;  // played as silence because the page was late
    this.samplesRendered = 0;
    this.loudestPlayed = 0;  // the largest magnitude that reached the output, 0 to 1
    this.soundsPlayed = 0;   // requests after an audible stretch of sound
    this.hidden = false;
    this.held = false;        // the game stands still until a key or a new run
    this.silentSince = 0;     // samples of silence rendered since the hold began
    this.silenceBeforeSuspend = SILENT_CHUNKS_BEFORE_SUSPEND * AUDIO_CHUNK;
    this.suspended = false;   // as this asked the context to be last
    this.volume = clampPercent(Number(localStorage.getItem('volume') ?? 100));
    this.muted = localStorage.getItem('muted') === 'true';
    this.applyGain();
  }

  start() {
    if (this.starting) return this.starting;
    this.starting = this.open().catch((error) => {
      console.warn('no sound:', error);
      this.context = null;
    });
    return this.starting;
  }

  async open() {
    const AudioContextType = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextType) return;
    const context = new AudioContextType({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    this.context = context;
    if (context.audioWorklet && context.sampleRate === SAMPLE_RATE) {
      await context.audioWorklet.addModule(await workletCode);
      const node = new AudioWorkletNode(context, 'speaker-feed', {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
        processorOptions: { chunk: AUDIO_CHUNK },
      });
      node.port.onmessage = (event) => {
        this.missedSamples = event.data.missed;
        this.played(event.data.loudest);
        this.post(node.port, event.data.count);
      };
      for (let i = 0; i < PREFILL_CHUNKS; ++i) this.post(node.port, AUDIO_CHUNK);
      node.connect(context.destination);
    } else {
      const node = context.createScriptProcessor(FALLBACK_BUFFER, 0, 1);
      node.onaudioprocess = (event) => {
        const out = event.outputBuffer.getChannelData(0);
        const samples = this.render(out.length);
        if (samples) out.set(samples); else out.fill(0);
        let loudest = 0;
        for (const sample of out) loudest = Math.max(loudest, Math.abs(sample));
        this.played(loudest);
      };
      node.connect(context.destination);
    }
    this.suspended = !this.asleep;  // so that follow() asks the context for what is due now
    await this.follow();
  }

  played(loudest) {
    this.loudestPlayed = Math.max(this.loudestPlayed, loudest);
    if (loudest >= AUDIBLE) ++this.soundsPlayed;
  }

  render(count) {
    const pointer = this.game._cis_render_audio(count);
    const samples = pointer ? this.game.HEAPF32.subarray(pointer >> 2, (pointer >> 2) + count) : null;
    if (samples) this.samplesRendered += count;
    if (this.held) {
      this.silentSince = samples && samples.some((sample) => sample !== 0) ? 0 : this.silentSince + count;
      if (this.silentSince >= this.silenceBeforeSuspend) this.follow();
    }
    return samples;
  }

  post(port, count) {
    const samples = this.render(count);
    const chunk = samples ? new Float32Array(samples) : new Float32Array(count);
    port.postMessage(chunk, [chunk.buffer]);
  }

  // A hidden page holds its sound; the game is paused meanwhile.
  setHidden(hidden) {
    this.hidden = hidden;
    this.follow();
  }

  // The game stands still: once its sound has played out, the context is suspended.
  hold() {
    if (this.held) return;
    this.held = true;
    this.silentSince = 0;
  }

  // The game goes on (a key, a new run): the context runs again, if it was suspended.
  release() {
    this.held = false;
    this.follow();
  }

  // Whether the context should run now: not on a hidden page, nor held once silent.
  get asleep() {
    return this.hidden || (this.held && this.silentSince >= this.silenceBeforeSuspend);
  }

  // Resolves once the context has done as asked.
  follow() {
    const asleep = this.asleep;
    if (!this.context || asleep === this.suspended) return Promise.resolve();
    this.suspended = asleep;
    return (asleep ? this.context.suspend() : this.context.resume()).catch(() => {});
  }

  setVolume(percent) {
    this.volume = clampPercent(percent);
    localStorage.setItem('volume', String(this.volume));
    this.applyGain();
  }

  setMuted(muted) {
    this.muted = muted;
    localStorage.setItem('muted', String(muted));
    this.applyGain();
  }

  applyGain() {
    this.game._cis_set_gain(this.muted ? 0 : this.volume / 100);
  }
}

function clampPercent(value) {
  return Number.isFinite(value) ? Math.min(100, Math.max(0, Math.round(value))) : 100;
}
