// A small fake of the tutor's chat service on 127.0.0.1 for the browser
// tests: each chat is answered with the next scripted text (else the last
// one), streamed in a few chat-completion events as the service streams them
// and closed with "[DONE]" (the native tests have their own in
// tests/app/service_guides_test.cpp), unless a refusal is waiting: then the
// chat is answered with that HTTP status alone. The bridge reaches it
// through --tutor.
import { createServer } from "node:http";

// A guide plan as the tutor writes one: `cases` and `steps` as the profile's
// plan format lists them.
export function planText(profile, title, cases, steps) {
  return JSON.stringify({ version: 1, profile: { id: profile, version: 1 }, title, cases, steps });
}

// One step of a plan: its rule, the cases it runs on and the rule's arguments.
export function planStep(id, title, explanation, ruleId, caseIds, args = {}) {
  return { id, title, explanation, operation: { ruleId, ruleVersion: 1, caseIds, arguments: args } };
}

function events(text, pieces = 3) {
  const size = Math.max(1, Math.ceil(text.length / pieces));
  const out = [];
  for (let at = 0; at < text.length; at += size) {
    const last = at + size >= text.length;
    const choice = { index: 0, delta: { content: text.slice(at, at + size) }, ...(last ? { finish_reason: "stop" } : {}) };
    out.push(`data: ${JSON.stringify({ id: "chat-1", choices: [choice] })}\n\n`);
  }
  out.push("data: [DONE]\n\n");
  return out;
}

export async function startFakeTutor() {
  const state = { script: [], received: [], refusals: [] };
  const server = createServer((request, response) => {
    let body = "";
    request.on("data", (piece) => (body += piece));
    request.on("end", () => {
      if (request.method !== "POST" || !request.url.startsWith("/chat/completions")) {
        response.writeHead(404);
        return response.end();
      }
      state.received.push(body);
      if (state.refusals.length) {
        response.writeHead(state.refusals.shift(), { "content-type": "application/json" });
        return response.end(JSON.stringify({ error: { message: "refused" } }));
      }
      const text = state.script.length > 1 ? state.script.shift() : (state.script[0] ?? "No plan today.");
      response.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache" });
      const queue = events(text);
      const next = () => {
        if (!queue.length) return response.end();
        response.write(queue.shift());
        setTimeout(next, 5);
      };
      next();
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/chat/completions`,
    // The answers of the next chats, in order; the last one stays.
    script: (...texts) => (state.script = texts),
    // The next chat is refused with HTTP `status` (429: too many requests).
    refuse: (status = 429) => state.refusals.push(status),
    received: state.received,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
