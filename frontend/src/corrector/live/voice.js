// The live room's voice: the tutor's spoken parts fetched one by one and
// played in order (the next fetched while the current one plays), and the
// learner's microphone with a small voice-activity detector that reports
// when speech starts and stops, the recording's pieces as they come, and
// each finished utterance as one recording.
import { clipAddress } from "../library/voice.js";

const POLL_MS = 50;
const SPEECH_LEVEL = 0.03;
const SILENCE_LEVEL = 0.015;
const SPEECH_POLLS = 2;
const SILENCE_MS = 500;
const PIECE_MS = 200;
export const TAIL_MS = 1200;

// Plays the parts 0..count-1 of a tutor turn. `fetchPart(i)` answers
// {audio, kind} or null; `onPart(i)` is told when part i starts; `onEnd`
// once when speaking ends, for whatever reason. Answers {stop}.
export function speak({ count, fetchPart, onPart, onEnd, makeAudio = (src) => new Audio(src) }) {
  let stopped = false;
  let audio = null;
  const end = () => {
    if (stopped) return;
    stopped = true;
    audio?.pause();
    onEnd();
  };
  const fetched = (i) => (i < count ? Promise.resolve(fetchPart(i)).catch(() => null) : Promise.resolve(null));
  const play = async (i, coming) => {
    const part = await coming;
    if (stopped) return;
    if (!part || typeof part.audio !== "string" || !part.audio) return end();
    const next = fetched(i + 1);
    // A blob address: the page's policy lets media come from blobs only.
    const address = clipAddress(part.audio, part.kind || "audio/mpeg");
    audio = makeAudio(address);
    const done = new Promise((resolve) => {
      audio.onended = () => resolve(true);
      audio.onerror = () => resolve(false);
    });
    onPart(i);
    try {
      await audio.play();
    } catch {
      return end();
    }
    const played = await done;
    URL.revokeObjectURL?.(address);
    if (!played || i + 1 >= count) return end();
    return play(i + 1, next);
  };
  if (count <= 0) Promise.resolve().then(end);
  else play(0, fetched(0));
  return { stop: end };
}

// The loudness of a block of samples.
export function levelOf(samples) {
  let sum = 0;
  for (const value of samples) sum += value * value;
  return samples.length ? Math.sqrt(sum / samples.length) : 0;
}

// A detector over a stream of levels: `feed(level, now)` answers "start",
// "stop" or null.
export function createDetector() {
  let loud = 0;
  let speaking = false;
  let quietSince = null;
  return {
    feed(level, now) {
      if (!speaking) {
        loud = level >= SPEECH_LEVEL ? loud + 1 : 0;
        if (loud >= SPEECH_POLLS) {
          speaking = true;
          quietSince = null;
          return "start";
        }
        return null;
      }
      if (level >= SILENCE_LEVEL) {
        quietSince = null;
        return null;
      }
      quietSince ??= now;
      if (now - quietSince >= SILENCE_MS) {
        speaking = false;
        loud = 0;
        return "stop";
      }
      return null;
    },
  };
}

const base64Of = (blob) =>
  blob.arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  });

// Opens the microphone. Handlers: onStart, onStop (speech began, ended),
// onFrame(base64) for each piece of the recording, onUtterance({audio,
// kind}) once the recording of an utterance is whole (TAIL_MS after speech
// stopped), onLost. Answers {close}; throws when the microphone is refused.
export async function openMicrophone({ onStart, onStop, onFrame, onUtterance, onLost }) {
  const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  const context = new AudioContext();
  const source = context.createMediaStreamSource(stream);
  const analyser = context.createAnalyser();
  analyser.fftSize = 1024;
  source.connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  const detector = createDetector();
  let recorder = null;
  let tail = null;
  let closed = false;

  const record = () => {
    const pieces = [];
    const kind = MediaRecorder.isTypeSupported?.("audio/webm;codecs=opus") ? "audio/webm;codecs=opus" : "";
    const current = kind ? new MediaRecorder(stream, { mimeType: kind }) : new MediaRecorder(stream);
    current.ondataavailable = (event) => {
      if (!event.data || event.data.size === 0) return;
      pieces.push(event.data);
      base64Of(event.data).then((audio) => !closed && onFrame(audio));
    };
    current.onstop = () => {
      const whole = new Blob(pieces, { type: current.mimeType || "audio/webm" });
      base64Of(whole).then((audio) => !closed && onUtterance({ audio, kind: (current.mimeType || "audio/webm").split(";")[0] }));
    };
    current.start(PIECE_MS);
    return current;
  };

  const timer = setInterval(() => {
    analyser.getFloatTimeDomainData(samples);
    const heard = detector.feed(levelOf(samples), performance.now());
    if (heard === "start") {
      if (tail) {
        // Speech again before the tail ran out: the same utterance goes on.
        clearTimeout(tail);
        tail = null;
      } else {
        recorder = record();
        onStart();
      }
    } else if (heard === "stop") {
      onStop();
      tail = setTimeout(() => {
        tail = null;
        if (recorder?.state === "recording") recorder.stop();
        recorder = null;
      }, TAIL_MS);
    }
  }, POLL_MS);

  const close = () => {
    if (closed) return;
    closed = true;
    clearInterval(timer);
    clearTimeout(tail);
    if (recorder?.state === "recording") recorder.stop();
    for (const track of stream.getTracks()) track.stop();
    context.close().catch(() => {});
  };
  for (const track of stream.getAudioTracks()) {
    track.addEventListener("ended", () => {
      if (closed) return;
      close();
      onLost();
    });
  }
  return { close };
}
