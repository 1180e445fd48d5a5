// The speaker's samples, posted by the page in chunks, played in order. Every chunk played (or
// missed: the page was late) asks for the next, so the page renders at the pace the hardware
// plays. Samples that come after their time are dropped, so the sound never falls behind.
class SpeakerFeed extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.chunk = options.processorOptions.chunk;  // the program's samples a request
    this.queue = [];
    this.offset = 0;   // into queue[0]
    this.late = 0;     // samples played as silence, to drop from what comes next
    this.missed = 0;   // samples played as silence in all
    this.played = 0;   // since the last request
    this.loudest = 0;  // the largest magnitude played since the last request, 0 to 1
    this.port.onmessage = (event) => this.queue.push(event.data);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let filled = 0;
    while (filled < out.length && this.queue.length > 0) {
      const chunk = this.queue[0];
      if (this.late > 0) {
        const dropped = Math.min(this.late, chunk.length - this.offset);
        this.late -= dropped;
        this.offset += dropped;
      } else {
        const count = Math.min(out.length - filled, chunk.length - this.offset);
        const samples = chunk.subarray(this.offset, this.offset + count);
        out.set(samples, filled);
        for (const sample of samples) this.loudest = Math.max(this.loudest, Math.abs(sample));
        filled += count;
        this.offset += count;
      }
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (filled < out.length) {
      out.fill(0, filled);
      this.late += out.length - filled;
      this.missed += out.length - filled;
    }
    this.played += out.length;
    while (this.played >= this.chunk) {
      this.played -= this.chunk;
      this.port.postMessage({ count: this.chunk, missed: this.missed, loudest: this.loudest });
      this.loudest = 0;
    }
    return true;
  }
}

registerProcessor('speaker-feed', SpeakerFeed);
