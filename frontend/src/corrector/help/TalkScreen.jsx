// Talking to us ("talk"): a message to the Lumaro team sent through the
// online account (`account_help_message`), with what goes with it, the
// answers the service gives, and the team's address for a learner without
// an account. Without an online service the screen says that nothing can be
// sent from here. The message stays in the box until "Write another".
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import pkg from "../../../package.json";
import { invoke } from "../common/shared.js";
import { words } from "../strings.js";
import { accountNumber, deviceText, MESSAGE_LIMIT, messageLength, refusalText, sendMessage } from "./talk.js";

import "./help.css";

function useAccountStatus() {
  const [status, setStatus] = useState(undefined);
  useEffect(() => {
    let live = true;
    invoke("account_status", {}).then(
      (answer) => live && setStatus(answer && typeof answer === "object" ? answer : null),
      () => live && setStatus(null),
    );
    return () => {
      live = false;
    };
  }, []);
  return status;
}

function AddressCard({ address, site }) {
  const w = words.talkWords;
  const [copied, setCopied] = useState(false);
  return (
    <section className="cx-help-card" aria-labelledby="cx-talk-no-account">
      <h2 id="cx-talk-no-account">{w.noAccount}</h2>
      {address ? (
        <>
          <p>{w.leadNone}</p>
          <p className="cx-talk-address">{address}</p>
        </>
      ) : (
        <p className="cx-quiet">{w.noAddress}</p>
      )}
      {address || site ? (
        <div className="cx-help-overlay-actions">
          {address ? (
            <Button
              variant="secondary"
              onClick={() => {
                Promise.resolve(globalThis.navigator?.clipboard?.writeText(address)).then(
                  () => setCopied(true),
                  () => {},
                );
              }}
            >
              {copied ? w.copied : w.copy}
            </Button>
          ) : null}
          {site ? (
            <Button variant="ghost" onClick={() => invoke("open_external_link", { url: site }).catch(() => {})}>
              {w.site}
            </Button>
          ) : null}
        </div>
      ) : null}
    </section>
  );
}

export function TalkScreen({ route, nav }) {
  const w = words.talkWords;
  const status = useAccountStatus();
  const [text, setText] = useState("");
  const [sending, setSending] = useState(false);
  const [refused, setRefused] = useState(null);
  const [sent, setSent] = useState(false);
  const address = typeof status?.support === "string" && status.support ? status.support : null;
  const site = typeof status?.contactPage === "string" && status.contactPage ? status.contactPage : null;
  const shown = typeof status?.shown === "string" && status.shown ? status.shown : "";
  const from = route.from ?? "";
  const device = deviceText(globalThis.navigator?.userAgent, globalThis.navigator?.platform);

  async function send() {
    if (sending) return;
    setSending(true);
    setRefused(null);
    const answer = await sendMessage(invoke, { text, from, device });
    setSending(false);
    if (answer.sent) setSent(true);
    else setRefused(answer.refused);
  }

  let body;
  if (status === undefined) body = <p className="cx-quiet" aria-busy="true">{w.sending}</p>;
  else if (status?.service !== true) body = <p role="status">{w.noService}</p>;
  else if (status.signedIn !== true) body = <p role="status">{w.signedOut}</p>;
  else if (sent) {
    body = (
      <section role="status">
        <h2>{w.sent}</h2>
        <p>{w.sentText(shown)}</p>
        <Button onClick={() => nav.go({ screen: "help" })}>{w.backToHelp}</Button>
        <Button
          variant="ghost"
          onClick={() => {
            setText("");
            setSent(false);
          }}
        >
          {w.another}
        </Button>
      </section>
    );
  } else {
    const over = messageLength(text) > MESSAGE_LIMIT;
    body = (
      <form
        className="cx-talk-form"
        onSubmit={(event) => {
          event.preventDefault();
          send();
        }}
      >
        <p>{w.leadSigned(shown)}</p>
        <label>
          <span>{w.message}</span>
          <textarea value={text} rows={7} onChange={(event) => setText(event.target.value)} aria-invalid={over || undefined} />
        </label>
        <p className={over ? "cx-talk-over" : "cx-quiet"}>{w.left(messageLength(text))}</p>
        {refused ? <p role="alert">{refusalText(refused, w)}</p> : null}
        <Button type="submit" disabled={sending}>
          {sending ? w.sending : w.send}
        </Button>
        <section className="cx-help-card">
          <h2>{w.goesWith}</h2>
          <dl className="cx-talk-goes">
            <dt>{w.number}</dt>
            <dd>{accountNumber(status.account)}</dd>
            <dt>{w.version}</dt>
            <dd>
              {pkg.version} · {device}
            </dd>
            <dt>{w.from}</dt>
            <dd>{from ? words.helpWords.quoted(from) : w.fromHelp}</dd>
          </dl>
          <p className="cx-quiet">{w.noPage}</p>
        </section>
      </form>
    );
  }
  return (
    <main className="cx-screen cx-help cx-talk">
      <p className="cx-eyebrow">{w.heading}</p>
      <h1>{w.title}</h1>
      {body}
      <AddressCard address={address} site={site} />
    </main>
  );
}
