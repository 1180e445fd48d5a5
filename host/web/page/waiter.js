// The game's waits: a timer for the time left, then a message to resume, so that the timer the
// game sets next is no nested one (browsers hold those back by 4 ms). A wait with no end (the
// game held by Pause, a title waiting with all of it shown) tells `still` once the program has
// left the call, and its end (a key, a quit) tells `goesOn` at once, before the game resumes.
export function makeWaiter({ still, goesOn }) {
  const channel = new MessageChannel();
  const resumes = [];
  channel.port1.onmessage = () => resumes.shift()?.();
  let pending = null;
  const resumeSoon = (wakeUp) => { resumes.push(wakeUp); channel.port2.postMessage(0); };
  return {
    cisWait(delayMs, wakeUp) {
      const wait = { timer: 0 };
      const endless = delayMs < 0;
      pending = wait;
      wait.end = () => {
        if (pending !== wait) return;
        pending = null;
        clearTimeout(wait.timer);
        if (endless) goesOn();
        resumeSoon(wakeUp);
      };
      if (endless) queueMicrotask(() => { if (pending === wait) still(); });
      else if (delayMs >= 0.05) wait.timer = setTimeout(wait.end, delayMs);
      else wait.end();
    },
    cisWake() { pending?.end(); },
  };
}
