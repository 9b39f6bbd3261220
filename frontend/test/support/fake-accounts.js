// A small fake of the online service's account endpoints on 127.0.0.1 for
// the browser tests, answering as the service does (the native tests have
// their own in tests/support/fake_accounts.hpp). Every code it "sends" is
// CODE; accounts are "acct-1", "acct-2", ... in order of first sign-in.
import { createServer } from "node:http";

export const CODE = "246810";

export function startFakeAccounts() {
  const state = { accounts: [], sessions: new Map(), codes: new Map(), sent: [] };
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
  const server = createServer((request, response) => {
    let text = "";
    request.on("data", (piece) => (text += piece));
    request.on("end", () => {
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
      if (route === "GET /v1/account") return answer(response, 200, view(account));
      if (route === "PUT /v1/account/locale") {
        account.locale = body.locale ?? account.locale;
        return answer(response, 204);
      }
      if (route === "POST /v1/account/email") {
        account.pending = body.to ?? "";
        return answer(response, 200, { sent: true });
      }
      if (route === "POST /v1/account/email/confirm") {
        if (body.code !== CODE || body.to !== account.pending) return answer(response, 400, { error: "code" });
        account.email = account.pending;
        return answer(response, 200, { email: account.email });
      }
      return answer(response, 404, { error: "not_found" });
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({ state, url: `http://127.0.0.1:${server.address().port}`, stop: () => new Promise((done) => server.close(done)) }),
    );
  });
}
