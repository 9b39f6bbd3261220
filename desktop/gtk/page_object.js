// The shell's page object, injected into every page of the window before the
// page's own scripts run. invoke(name, payload) answers a promise of the
// command's answer, rejected with the command's error value; listen(event,
// handler) answers a promise of a function that ends the subscription.
// Each message starts with the shell's secret, which the shell writes into
// this script and which only this script (put into the top frame alone)
// holds: the shell serves no message without it, so another frame that posts
// to the channel directly is refused.
(() => {
  if (window.__LUMARO_SHELL__ || !window.webkit || !window.webkit.messageHandlers.lumaro) return;
  const channel = window.webkit.messageHandlers.lumaro;
  const secret = "%LUMARO_BRIDGE_SECRET%";
  const subscriptions = new Map();
  let next = 1;
  const shell = {
    invoke(name, payload) {
      const message = JSON.stringify({ command: String(name), payload: payload === undefined ? {} : payload });
      return channel.postMessage(secret + message).then((text) => {
        const reply = JSON.parse(text);
        if (reply.ok) return reply.value;
        throw reply.value;
      });
    },
    listen(event, handler) {
      const id = next++;
      subscriptions.set(id, { event: String(event), handler });
      return Promise.resolve(() => {
        subscriptions.delete(id);
      });
    },
  };
  Object.defineProperty(shell, "__emit", {
    // Answers how many handlers took the event (the shell learns from it
    // whether anybody listens).
    value(event, payload) {
      let heard = 0;
      for (const { event: name, handler } of [...subscriptions.values()]) {
        if (name !== event) continue;
        heard += 1;
        try {
          handler(payload);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
      return heard;
    },
  });
  Object.defineProperty(window, "__LUMARO_SHELL__", { value: Object.freeze(shell) });
})();
