// The film's background music, made in the page with Web Audio: a slow
// arpeggio of four chords, soft enough to sit under the captions. Where the
// page has no audio context, or the web view holds sound back until a
// gesture, the music simply waits (for the next tap) or stays silent.
const CHORDS = [
  [220, 277.18, 329.63, 440],
  [196, 246.94, 293.66, 392],
  [174.61, 220, 261.63, 349.23],
  [196, 246.94, 293.66, 369.99],
];
const NOTE_S = 0.5;
const LOUDNESS = 0.05;

export function createMusic(win = globalThis.window) {
  const Context = win?.AudioContext ?? win?.webkitAudioContext;
  let context = null;
  let master = null;
  let timer = null;
  let next = 0;
  let step = 0;
  let waitingTap = null;

  const note = (frequency, at) => {
    const osc = context.createOscillator();
    const gain = context.createGain();
    osc.type = "triangle";
    osc.frequency.value = frequency;
    gain.gain.setValueAtTime(0, at);
    gain.gain.linearRampToValueAtTime(1, at + 0.04);
    gain.gain.exponentialRampToValueAtTime(0.001, at + NOTE_S * 3);
    osc.connect(gain).connect(master);
    osc.start(at);
    osc.stop(at + NOTE_S * 3 + 0.05);
  };

  // Schedules the notes of the coming second.
  const schedule = () => {
    if (!context) return;
    if (next < context.currentTime) next = context.currentTime + 0.05;
    while (next < context.currentTime + 1) {
      const chord = CHORDS[Math.floor(step / 8) % CHORDS.length];
      note(chord[step % 4], next);
      step += 1;
      next += NOTE_S;
    }
  };

  const unlock = () => {
    context?.resume?.().catch(() => {});
    win.removeEventListener("pointerdown", unlock);
    waitingTap = null;
  };

  return {
    available: Boolean(Context),
    play() {
      if (!Context) return;
      try {
        if (!context) {
          context = new Context();
          master = context.createGain();
          master.gain.value = LOUDNESS;
          master.connect(context.destination);
        }
        if (context.state === "suspended") {
          context.resume?.().catch(() => {});
          if (!waitingTap) {
            waitingTap = unlock;
            win.addEventListener("pointerdown", unlock);
          }
        }
        if (timer === null) {
          schedule();
          timer = win.setInterval(schedule, 250);
        }
      } catch {
        // No sound on this page: the film plays on without it.
      }
    },
    pause() {
      if (timer !== null) win.clearInterval(timer);
      timer = null;
      context?.suspend?.().catch(() => {});
    },
    close() {
      this.pause();
      if (waitingTap) win.removeEventListener("pointerdown", waitingTap);
      waitingTap = null;
      context?.close?.().catch(() => {});
      context = null;
    },
  };
}
