// A small fake of the online service's account endpoints on 127.0.0.1 for
// the browser tests, answering as the service does (the native tests have
// their own in tests/support/fake_accounts.hpp and fake_live.hpp). Every code
// it "sends" is CODE; accounts are "acct-1", "acct-2", ... in order of first
// sign-in. The live part keeps the desk, sessions with their turns (each
// answered by `state.live.reply(turn)`), the tutor's voice as short WAV
// sounds (`state.live.voiceMs` long, 300 ms unless a test sets more), speech heard from a recording, and the listening stream as a
// WebSocket: every audio frame is counted, the first answered with interim
// words, and {"type":"done"} with the final words (or, with
// `state.live.listenFails`, the connection is dropped at the second frame,
// after the interim words). The online notebook, when `notebooks` names
// a loopback test bridge (standing for the service's store of the accounts'
// notebooks), answers every notebook command forwarded to it with that
// bridge's answer (`state.notebook.address` names it later, for a bridge
// that signs in to this fake first); `hold(command)` keeps the answers to one command until the
// test releases them, as a slow service would. Events are not streamed. A
// question about a page or a lesson is answered with `state.answer` (each
// question asked is kept in `state.asked`), or refused with
// `state.answerRefused` ({status, error}) while a test sets it; a question
// said aloud is heard as HEARD_RECORDING (each recording kept in
// `state.heard`).
import { createHash, randomBytes } from "node:crypto";
import { mkdir, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import path from "node:path";

export const CODE = "246810";

// A learner already signed in on the device whose data folder is `data`, with
// the session the fake takes; SIGNED_IN_STORAGE is the page's record of it.
export const SIGNED_IN_STORAGE = { "lumaro-local-account": "learner-1" };
export async function signInOnDevice(data) {
  await mkdir(path.join(data, "accounts", "learner-1"), { recursive: true });
  await writeFile(
    path.join(data, "accounts", "known.json"),
    JSON.stringify({ current: "learner-1", accounts: [{ id: "learner-1", shown: "a•••@escola.pt", digest: "", pages: null, used: 0 }] }),
  );
  await writeFile(path.join(data, "accounts", "learner-1", "account.json"), JSON.stringify({ session: "session-e2e", contact: "ana@escola.pt" }));
}

export const HEARD_INTERIM = "quanto";
export const HEARD_FINAL = "quanto é x";
export const HEARD_RECORDING = "quanto vale x";

// A WAV of `ms` milliseconds of a quiet tone, 8 kHz mono 16-bit.
export function wavOf(ms) {
  const rate = 8000;
  const count = Math.round((rate * ms) / 1000);
  const out = Buffer.alloc(44 + count * 2);
  out.write("RIFF", 0);
  out.writeUInt32LE(36 + count * 2, 4);
  out.write("WAVEfmt ", 8);
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write("data", 36);
  out.writeUInt32LE(count * 2, 40);
  for (let i = 0; i < count; i += 1) out.writeInt16LE(Math.round(800 * Math.sin((2 * Math.PI * 440 * i) / rate)), 44 + i * 2);
  return out;
}

// The tutor's answer to a turn unless a test sets its own.
export function defaultReply(turn, count) {
  if (!turn.said) {
    return { lumaro: { id: `l${count}`, text: "Vê a linha que acabaste de escrever: falta tirar o 4 dos dois lados.", about: turn.event?.line ?? null, parts: 1, slate: null, shown: [], closes: false } };
  }
  return {
    person: { text: turn.said },
    lumaro: {
      id: `l${count}`,
      text: "Tira 4 aos dois lados: $3x = 15$, e depois divide por 3.",
      about: null,
      parts: 2,
      slate: {
        title: "Resolver 3x + 4 = 19",
        lines: [
          { kind: "step", latex: "3x + 4 = 19", part: 0 },
          { kind: "step", latex: "3x = \\hl{15}", mark: "right", tag: "−4 dos dois lados", part: 1 },
          { kind: "ask", latex: "x = \\blank", part: 1 },
        ],
      },
      shown: [
        { kind: "book", ref: "book:b23/01#i.1.4", title: "A balança" },
        { kind: "scene", ref: "scene:a-balanca", title: "A cena da balança" },
      ],
      closes: false,
    },
  };
}

// The WebSocket frames of one connection, client to server (masked).
function readFrames(buffer) {
  const frames = [];
  let at = 0;
  while (buffer.length - at >= 2) {
    const fin = (buffer[at] & 0x80) !== 0;
    const opcode = buffer[at] & 0x0f;
    const masked = (buffer[at + 1] & 0x80) !== 0;
    let length = buffer[at + 1] & 0x7f;
    let head = 2;
    if (length === 126) {
      if (buffer.length - at < 4) break;
      length = buffer.readUInt16BE(at + 2);
      head = 4;
    } else if (length === 127) {
      if (buffer.length - at < 10) break;
      length = Number(buffer.readBigUInt64BE(at + 2));
      head = 10;
    }
    const mask = masked ? buffer.subarray(at + head, at + head + 4) : null;
    head += masked ? 4 : 0;
    if (buffer.length - at < head + length) break;
    const payload = Buffer.from(buffer.subarray(at + head, at + head + length));
    if (mask) for (let i = 0; i < payload.length; i += 1) payload[i] ^= mask[i % 4];
    frames.push({ fin, opcode, payload });
    at += head + length;
  }
  return { frames, rest: buffer.subarray(at) };
}

function frameOf(opcode, payload) {
  const body = Buffer.isBuffer(payload) ? payload : Buffer.from(payload);
  const head = body.length < 126 ? Buffer.from([0x80 | opcode, body.length]) : Buffer.from([0x80 | opcode, 126, body.length >> 8, body.length & 255]);
  return Buffer.concat([head, body]);
}

// The online notebook's answer to one forwarded command, from the bridge at
// `address`, in the service's form.
async function notebookAnswer(address, command, args) {
  const sent = await fetch(`${address}__lumaro/invoke`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ command, payload: { args } }),
  });
  const answer = await sent.json();
  return answer.ok ? { ok: true, value: answer.value } : { ok: false, error: answer.value };
}

export function startFakeAccounts({ notebooks = null } = {}) {
  const state = { accounts: [], sessions: new Map(), codes: new Map(), sent: [], asked: [], answer: "Tira 3 aos dois lados: 2x = 4.", answerRefused: null, heard: [] };
  const held = new Map();
  state.notebook = {
    // The bridge standing for the online notebook; a test may name it once
    // that bridge has signed in here.
    address: notebooks,
    commands: [],
    // Holds the answers to `command` until released: {count(), release()}.
    hold(command) {
      const waiting = [];
      held.set(command, waiting);
      return {
        count: () => waiting.length,
        release: () => {
          if (held.get(command) === waiting) held.delete(command);
          for (const go of waiting.splice(0)) go();
        },
      };
    },
  };
  const notebook = (response, path, body) => {
    if (!state.notebook.address || path === "/v1/notebook/events" || path.startsWith("/v1/notebook/upload/")) return answer(response, 404, { error: "not_found" });
    const command = path.slice("/v1/notebook/".length);
    state.notebook.commands.push(command);
    const go = () =>
      notebookAnswer(state.notebook.address, command, body).then(
        (value) => answer(response, 200, value),
        () => answer(response, 502),
      );
    const waiting = held.get(command);
    if (waiting) waiting.push(go);
    else go();
    return true;
  };
  state.live = { desk: null, desks: [], sessions: new Map(), turns: [], voices: [], heard: [], frames: 0, listens: 0, tickets: new Set(), listenFails: false, voiceMs: 300, reply: defaultReply };
  const answer = (response, status, body) => {
    if (body === undefined) {
      response.writeHead(status);
      return response.end();
    }
    response.writeHead(status, { "content-type": "application/json" });
    return response.end(JSON.stringify(body));
  };
  const sessionOf = (request) => {
    const token = (request.headers.authorization ?? "").replace(/^Bearer /, "");
    const session = state.sessions.get(token);
    if (!session || !session.live) return null;
    return { session, account: state.accounts.find((entry) => entry.id === session.account) };
  };
  const view = (account) => ({
    id: account.id,
    email: account.email,
    locale: account.locale,
    devices: [...state.sessions.values()].filter((s) => s.live && s.account === account.id).map((s) => s.device),
  });
  const sound = (response, bytes) => {
    response.writeHead(200, { "content-type": "audio/wav" });
    return response.end(bytes);
  };
  // The live requests of a signed-in account; null when the path is no live one.
  const live = (request, response, path, body, raw) => {
    const route = `${request.method} ${path}`;
    if (route === "GET /v1/live/desk") return answer(response, 200, state.live.desk ? { desk: state.live.desk } : {});
    if (route === "PUT /v1/live/desk") {
      state.live.desk = body;
      state.live.desks.push(body);
      return answer(response, 204);
    }
    if (route === "POST /v1/live/sessions") {
      const id = randomBytes(16).toString("hex");
      state.live.sessions.set(id, { id, turns: [], ended: false, started: Date.now() });
      return answer(response, 200, { id });
    }
    if (route === "GET /v1/live/sessions") {
      return answer(response, 200, { sessions: [...state.live.sessions.values()].filter((entry) => entry.ended).map((entry) => ({ id: entry.id, seconds: 120 })) });
    }
    const match = /^\/v1\/live\/sessions\/([0-9a-f]{32})(\/[a-z]+)?$/.exec(path);
    if (!match) return null;
    const session = state.live.sessions.get(match[1]);
    if (!session) return answer(response, 404, { error: "closed" });
    const what = `${request.method} ${match[2] ?? ""}`;
    if (what === "GET ") return answer(response, 200, { turns: session.turns });
    if (what === "DELETE ") {
      state.live.sessions.delete(session.id);
      return answer(response, 204);
    }
    if (what === "POST /end") {
      session.ended = true;
      return answer(response, 204);
    }
    if (what === "POST /turns") {
      state.live.turns.push(body);
      const reply = state.live.reply(body, state.live.turns.length);
      if (reply?.error) return answer(response, 400, { error: reply.error });
      if (reply?.lumaro) session.turns.push({ who: "lumaro", text: reply.lumaro.text });
      // A reply may take its time, as the tutor does when she thinks long.
      if (Number.isInteger(reply?.delayMs)) {
        const { delayMs, ...rest } = reply;
        setTimeout(() => answer(response, 200, rest), delayMs);
        return true;
      }
      return answer(response, 200, reply ?? { quiet: true });
    }
    if (what === "POST /voice") {
      state.live.voices.push(body);
      return sound(response, wavOf(state.live.voiceMs));
    }
    if (what === "POST /heard") {
      state.live.heard.push({ type: request.headers["content-type"], bytes: raw.length });
      return answer(response, 200, { said: HEARD_RECORDING });
    }
    if (what === "POST /listen") {
      const ticket = `tk-${state.live.tickets.size + 1}`;
      state.live.tickets.add(ticket);
      return answer(response, 200, { ticket });
    }
    return answer(response, 404, { error: "not_found" });
  };
  const server = createServer((request, response) => {
    const pieces = [];
    request.on("data", (piece) => pieces.push(piece));
    request.on("end", () => {
      const raw = Buffer.concat(pieces);
      const text = (request.headers["content-type"] ?? "").startsWith("application/json") || !request.headers["content-type"] ? raw.toString("utf8") : "";
      let body = {};
      try {
        body = text ? JSON.parse(text) : {};
      } catch {
        body = {};
      }
      const path = request.url.split("?")[0];
      state.sent.push({ method: request.method, path, body });
      const route = `${request.method} ${path}`;
      if (route === "POST /v1/codes") {
        if (typeof body.to !== "string" || !body.to.includes("@")) return answer(response, 400, { error: "contact" });
        state.codes.set(body.to, CODE);
        return answer(response, 204);
      }
      if (route === "POST /v1/sessions") {
        if (state.codes.get(body.to) !== body.code) return answer(response, 400, { error: "code" });
        state.codes.delete(body.to);
        let account = state.accounts.find((entry) => entry.email === body.to);
        if (!account) {
          account = { id: `acct-${state.accounts.length + 1}`, email: body.to, locale: typeof body.locale === "string" ? body.locale : "pt-PT", pending: "" };
          state.accounts.push(account);
        }
        const token = `session-${state.sessions.size + 1}`;
        state.sessions.set(token, { account: account.id, device: `dev${state.sessions.size + 1}`, live: true });
        return answer(response, 200, { session: token, locale: account.locale, account: { id: account.id, email: account.email, locale: account.locale } });
      }
      const signed = sessionOf(request);
      if (!signed || !signed.account) return answer(response, 401, { error: "session" });
      const { session, account } = signed;
      if (route === "DELETE /v1/sessions") {
        session.live = false;
        return answer(response, 204);
      }
      if (path.startsWith("/v1/live/")) {
        const done = live(request, response, path, body, raw);
        if (done !== null) return done;
      }
      if (path.startsWith("/v1/notebook/")) return notebook(response, path, body);
      if (route === "GET /v1/account") return answer(response, 200, view(account));
      if (route === "PUT /v1/account/locale") {
        account.locale = body.locale ?? account.locale;
        return answer(response, 204);
      }
      if (route === "POST /v1/account/email") {
        account.pending = body.to ?? "";
        return answer(response, 200, { sent: true });
      }
      if (route === "POST /v1/answers") {
        state.asked.push(body);
        if (state.answerRefused) return answer(response, state.answerRefused.status, { error: state.answerRefused.error });
        return answer(response, 200, { resposta: state.answer });
      }
      if (route === "POST /v1/heard") {
        state.heard.push({ type: request.headers["content-type"], bytes: raw.length });
        return answer(response, 200, { said: HEARD_RECORDING });
      }
      if (route === "POST /v1/account/email/confirm") {
        if (body.code !== CODE || body.to !== account.pending) return answer(response, 400, { error: "code" });
        account.email = account.pending;
        return answer(response, 200, { email: account.email });
      }
      return answer(response, 404, { error: "not_found" });
    });
  });
  const upgraded = new Set();
  // The listening stream: a WebSocket opened with a ticket the service gave.
  server.on("upgrade", (request, socket) => {
    const url = new URL(request.url, "http://127.0.0.1");
    const ticket = url.searchParams.get("ticket");
    if (!/^\/v1\/live\/sessions\/[0-9a-f]{32}\/listen$/.test(url.pathname) || !state.live.tickets.has(ticket)) {
      socket.end("HTTP/1.1 403 Forbidden\r\n\r\n");
      return;
    }
    state.live.tickets.delete(ticket);
    state.live.listens += 1;
    const accept = createHash("sha1").update(`${request.headers["sec-websocket-key"]}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest("base64");
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    let rest = Buffer.alloc(0);
    let message = [];
    let frames = 0;
    const say = (value) => socket.write(frameOf(1, JSON.stringify(value)));
    socket.on("data", (data) => {
      const read = readFrames(Buffer.concat([rest, data]));
      rest = read.rest;
      for (const frame of read.frames) {
        if (frame.opcode === 9) socket.write(frameOf(10, frame.payload));
        else if (frame.opcode === 8) socket.end(frameOf(8, Buffer.alloc(0)));
        else if (frame.opcode <= 2) {
          message.push(frame);
          if (!frame.fin) continue;
          const binary = message[0].opcode === 2;
          const payload = Buffer.concat(message.map((piece) => piece.payload));
          message = [];
          if (binary) {
            frames += 1;
            state.live.frames += 1;
            if (frames === 1) say({ words: HEARD_INTERIM });
            else if (state.live.listenFails) {
              socket.destroy();
              return;
            }
          } else if (payload.toString("utf8") === '{"type":"done"}') say({ end: true, words: HEARD_FINAL });
        }
      }
    });
    socket.on("error", () => {});
    upgraded.add(socket);
    socket.on("close", () => upgraded.delete(socket));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({ state, url: `http://127.0.0.1:${server.address().port}`, stop: () =>
          new Promise((done) => {
            for (const socket of upgraded) socket.destroy();
            server.close(done);
            server.closeAllConnections?.();
          }) }),
    );
  });
}
