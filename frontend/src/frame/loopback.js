// The loopback shell: the page object of the test bridge, a program that hosts
// the application service behind an HTTP server on 127.0.0.1 and serves the
// page from the same origin. Its index.html carries the marker
// <meta name="lumaro-loopback" content="/__lumaro/">; the desktop shell's page
// never does, and there the shell's own object is always present.
//
// Commands are POSTed as {command, payload}; the answer {ok, value} resolves or
// rejects the promise as the shell would. Events are read by long polling.

export function loopbackBase(doc = globalThis.document) {
  const marker = doc?.querySelector?.('meta[name="lumaro-loopback"]');
  const base = marker?.getAttribute("content");
  if (!base || !base.startsWith("/")) return null;
  const where = globalThis.location;
  if (!where || where.protocol !== "http:" || where.hostname !== "127.0.0.1") return null;
  return base;
}

export function createLoopbackShell(base, fetcher = (...args) => globalThis.fetch(...args)) {
  const handlers = new Map();
  let polling = false;
  let next = null;

  async function poll() {
    if (polling) return;
    polling = true;
    if (next === null) {
      // Only events raised from now on are delivered.
      try {
        next = (await (await fetcher(`${base}events?now`)).json()).next;
      } catch {
        next = 0;
      }
    }
    for (;;) {
      if ([...handlers.values()].every((set) => set.size === 0)) {
        polling = false;
        return;
      }
      try {
        const response = await fetcher(`${base}events?after=${next}`);
        const answer = await response.json();
        next = answer.next;
        for (const { event, payload } of answer.events) {
          for (const handler of handlers.get(event) || []) {
            try {
              handler(payload);
            } catch {
              // One listener's failure does not stop the others.
            }
          }
        }
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
    }
  }

  return {
    async invoke(command, payload) {
      let answer;
      try {
        const response = await fetcher(`${base}invoke`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify({ command, payload }),
        });
        answer = await response.json();
      } catch (error) {
        throw { code: "ipc_error", message: String(error?.message || error) };
      }
      if (answer.ok) return answer.value;
      throw answer.value;
    },
    listen(event, handler) {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event).add(handler);
      poll();
      return Promise.resolve(() => handlers.get(event).delete(handler));
    },
  };
}
