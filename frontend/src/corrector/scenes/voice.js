// The spoken voice of the live room and of the scenes' questions: the
// tutor's spoken parts fetched one by one and played in order (the next
// fetched while the current one plays), and the learner's microphone with a
// small voice-activity detector that reports when speech starts and stops,
// the recording's pieces as they come, and each finished utterance as one
// recording.
import { clipAddress } from "../common/voice.js";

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

const HEAR_TAKE_EVERY_MS = 150;
const HEAR_TAKE_FOR_MS = 3000;
const HEAR_WAIT_MS = 15_000;
const pause = (ms) => new Promise((done) => setTimeout(done, ms));

// One question heard through the microphone, as the live room hears the
// learner: a conversation is opened for it, speech is streamed to the
// listening service while it lasts, and its final words are taken; when the
// stream fails, the whole recording is sent instead. The conversation ends
// with the question. Answers {said} or {refused}: "microphone" (not
// allowed), "closed" (no voice service now) or "unheard".
export async function hearOnce({ invoke, open = openMicrophone, onInterim = () => {}, waitMs = HEAR_WAIT_MS }) {
  const begun = await invoke("account_live_begin", {}).catch(() => null);
  if (!begun?.ok || typeof begun.id !== "string") return { refused: "closed" };
  const session = begun.id;
  let microphone = null;
  const state = { stream: null, opening: null, failed: false, final: null, interim: "", sending: Promise.resolve(), queue: [] };
  const take = (answer) => {
    if (!answer?.ok) {
      state.failed = true;
      return;
    }
    for (const event of Array.isArray(answer.heard) ? answer.heard : []) {
      if (!event || typeof event !== "object") continue;
      if (event.error !== undefined || event.closed === true) state.failed = true;
      else if (event.end === true) state.final = typeof event.words === "string" ? event.words : "";
      else if (typeof event.words === "string") {
        state.interim = event.words;
        onInterim(event.words);
      }
    }
  };
  const send = (audio) => {
    state.sending = state.sending.then(() =>
      state.failed || !state.stream ? undefined : invoke("account_live_listen_send", { stream: state.stream, audio }).then(take, () => (state.failed = true)),
    );
  };
  try {
    const utterance = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => resolve(null), waitMs);
      open({
        onStart: () => {
          if (state.opening) return;
          state.opening = invoke("account_live_listen_open", { session }).then(
            (opened) => {
              if (!opened?.ok || typeof opened.stream !== "string") state.failed = true;
              else {
                state.stream = opened.stream;
                for (const audio of state.queue.splice(0)) send(audio);
              }
            },
            () => (state.failed = true),
          );
        },
        onStop: () => {},
        onFrame: (audio) => (state.stream ? send(audio) : state.queue.push(audio)),
        onUtterance: (heard) => {
          clearTimeout(timer);
          resolve(heard);
        },
        onLost: () => {
          clearTimeout(timer);
          resolve(null);
        },
      }).then(
        (opened) => (microphone = opened),
        (error) => {
          clearTimeout(timer);
          reject(error);
        },
      );
    });
    microphone?.close();
    if (!utterance) return { refused: "unheard" };
    await state.opening;
    let said = null;
    if (state.stream && !state.failed) {
      await state.sending;
      await invoke("account_live_listen_send", { stream: state.stream, done: true }).then(take, () => (state.failed = true));
      const until = Date.now() + HEAR_TAKE_FOR_MS;
      while (state.final === null && !state.failed && Date.now() < until) {
        await pause(HEAR_TAKE_EVERY_MS);
        await invoke("account_live_listen_send", { stream: state.stream, take: true }).then(take, () => (state.failed = true));
      }
      invoke("account_live_listen_close", { stream: state.stream }).catch(() => {});
      if (!state.failed) said = state.final;
    }
    if (said === null) {
      const answer = await invoke("account_live_heard", { session, audio: utterance.audio, kind: utterance.kind }).catch(() => null);
      if (answer?.ok && typeof answer.said === "string") said = answer.said;
      else if (answer?.refused === "closed") return { refused: "closed" };
    }
    const words = String(said ?? "").trim();
    return words ? { said: words } : { refused: "unheard" };
  } catch {
    return { refused: "microphone" };
  } finally {
    microphone?.close();
    invoke("account_live_end", { session }).catch(() => {});
  }
}
