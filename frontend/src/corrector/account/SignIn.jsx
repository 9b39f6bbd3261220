// The sign-in screen (known accounts, the e-mail form and the code step) and
// the e-mail screen of an account without an address. Both talk to the online
// account through the native side and hand the shell the new status.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { currentLocale, localeName, offeredLocales, storeLocale, timeZone } from "../../frame/locale.js";
import { words } from "../strings.js";
import { invoke } from "../common/shared.js";
import { CODE_LENGTH, RESEND_SECONDS, codeOf, deviceNameOf, refusalOf, failureRefusal } from "./codes.js";
import { ScreenHelp } from "../help/ScreenHelp.jsx";

function useCountdown() {
  const [left, setLeft] = useState(0);
  useEffect(() => {
    if (left <= 0) return undefined;
    const timer = setTimeout(() => setLeft(left - 1), 1000);
    return () => clearTimeout(timer);
  }, [left]);
  return [left, setLeft];
}

// The language choice under the form: signed in, the account is told first.
export function LanguageChoice({ signedIn = false }) {
  const w = words.accountWords;
  const [trouble, setTrouble] = useState(null);
  const offered = offeredLocales();
  if (offered.length < 2) return null;
  const choose = async (locale) => {
    setTrouble(null);
    if (signedIn) {
      let answer = null;
      try {
        answer = await invoke("account_locale", { locale });
      } catch {
        answer = null;
      }
      if (!answer || answer.ok !== true) {
        setTrouble(locale);
        return;
      }
    }
    storeLocale(locale);
    globalThis.location.assign(globalThis.location.pathname);
  };
  return (
    <div className="cx-language">
      <label>
        {w.language}{" "}
        <select value={currentLocale()} onChange={(event) => choose(event.target.value)}>
          {offered.map((key) => (
            <option key={key} value={key}>
              {localeName(key)}
            </option>
          ))}
        </select>
      </label>
      {trouble ? (
        <p role="alert">
          {w.localeFailed}{" "}
          <Button size="sm" variant="secondary" onClick={() => choose(trouble)}>
            {w.retry}
          </Button>
        </p>
      ) : null}
    </div>
  );
}

// The two steps: an address, then the code sent to it. `send(to)` and
// `confirm(to, code)` answer the service's answer.
// `onStep(step)` hears which step shows, so that the screen's head offers
// that step's help.
function CodeSteps({ target, shownTarget, note, send, confirm, confirmLabel, confirmingLabel, backLabel, onBack, initialStep = "form", onDone, onStep = null }) {
  const w = words.accountWords;
  const [address, setAddress] = useState("");
  const [step, setStep] = useState(initialStep);
  const [to, setTo] = useState(target ?? null);
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [trouble, setTrouble] = useState(null);
  const [left, setLeft] = useCountdown();
  useEffect(() => {
    onStep?.(step);
  }, [step]);

  const sendTo = async (destination) => {
    setBusy(true);
    setTrouble(null);
    let answer;
    try {
      answer = await send(destination);
    } catch {
      answer = { ok: false, refused: "offline" };
    }
    setBusy(false);
    if (answer?.ok === true || answer?.refused === "wait") {
      setTo(destination);
      setStep("code");
      setLeft(answer?.refused === "wait" && Number.isFinite(answer.seconds) ? answer.seconds : RESEND_SECONDS);
      if (answer?.refused === "wait") setTrouble(refusalOf(answer));
      return;
    }
    setTrouble(refusalOf(answer));
  };

  useEffect(() => {
    if (initialStep === "code" && target) sendTo(target);
    // Sent once, when the screen opens on a known account.
  }, []);

  const enter = async (event) => {
    event.preventDefault();
    if (code.length !== CODE_LENGTH) return;
    setBusy(true);
    setTrouble(null);
    let answer;
    try {
      answer = await confirm(to, code);
    } catch (error) {
      answer = { ok: false, refused: failureRefusal(error) };
    }
    setBusy(false);
    if (answer?.ok === true) onDone(answer);
    else setTrouble(refusalOf(answer));
  };

  if (step === "form") {
    return (
      <form
        className="cx-account-form"
        onSubmit={(event) => {
          event.preventDefault();
          const trimmed = address.trim();
          if (trimmed) sendTo(typeof target === "object" && target ? target : trimmed);
        }}
      >
        {note ? <p>{note}</p> : null}
        <p>{w.formNote}</p>
        <label>
          {w.email}
          <input type="email" autoComplete="email" value={address} onChange={(event) => setAddress(event.target.value)} />
        </label>
        {trouble ? <p role="alert">{trouble.text}</p> : null}
        <div className="cx-actions">
          <Button type="submit" disabled={busy || !address.trim()}>
            {busy ? w.sending : w.send}
          </Button>
          {onBack ? (
            <Button variant="ghost" onClick={onBack}>
              {backLabel}
            </Button>
          ) : null}
        </div>
      </form>
    );
  }
  const shown = typeof to === "string" ? to : shownTarget;
  return (
    <form className="cx-account-form" onSubmit={enter}>
      <p>{w.sent(shown)}</p>
      <label>
        {w.code}
        <input inputMode="numeric" autoComplete="one-time-code" value={code} onChange={(event) => setCode(codeOf(event.target.value))} />
      </label>
      {trouble ? <p role="alert">{trouble.text}</p> : null}
      {trouble?.help ? <p className="cx-quiet">{w.codeHelp}</p> : null}
      <div className="cx-actions">
        <Button type="submit" disabled={busy || code.length !== CODE_LENGTH}>
          {busy ? confirmingLabel : confirmLabel}
        </Button>
        <Button variant="secondary" disabled={busy || left > 0} onClick={() => sendTo(to)}>
          {left > 0 ? w.againIn(left) : w.again}
        </Button>
        <Button
          variant="ghost"
          onClick={() => {
            setCode("");
            setTrouble(null);
            if (onBack && initialStep === "code") onBack();
            else setStep("form");
          }}
        >
          {initialStep === "code" ? backLabel : w.otherEmail}
        </Button>
      </div>
    </form>
  );
}

// Sign-in: known accounts first, then the e-mail form and the code.
export function SignIn({ platform, onSignedIn, nav = null }) {
  const w = words.accountWords;
  const [accounts, setAccounts] = useState(null);
  const [mode, setMode] = useState("list"); // list | form | known | forget
  const [chosen, setChosen] = useState(null);
  const [forgetting, setForgetting] = useState(null);
  const [trouble, setTrouble] = useState(null);
  // The step the code form shows (`of` the form it belongs to): its help
  // sits beside the screen's title.
  const [step, setStep] = useState({ of: null, step: null });
  const load = async () => {
    try {
      const answer = await invoke("account_list", {});
      setAccounts(Array.isArray(answer?.accounts) ? answer.accounts : []);
    } catch {
      setAccounts([]);
    }
  };
  useEffect(() => {
    load();
  }, []);
  const locale = currentLocale();
  const zone = timeZone();
  const deviceName = deviceNameOf(platform);
  const send = (to) => invoke("account_send_code", typeof to === "object" ? { account: to.id, locale } : { to, locale });
  const confirm = (to, code) =>
    invoke("account_sign_in", {
      ...(typeof to === "object" ? { account: to.id } : { to }),
      code,
      deviceName,
      locale,
      ...(zone ? { zone } : {}),
    });

  let body;
  if (accounts === null) {
    body = <div className="cx-spinner" aria-hidden="true" />;
  } else if (mode === "known" && chosen) {
    body = (
      <CodeSteps
        key={chosen.id}
        target={chosen}
        shownTarget={chosen.shown}
        send={send}
        confirm={confirm}
        confirmLabel={w.enter}
        confirmingLabel={w.entering}
        backLabel={w.known}
        initialStep="code"
        onBack={() => setMode("list")}
        onDone={onSignedIn}
        onStep={(shown) => setStep({ of: chosen.id, step: shown })}
      />
    );
  } else if (mode === "form" || accounts.length === 0) {
    body = (
      <CodeSteps
        key="form"
        send={send}
        confirm={confirm}
        confirmLabel={w.enter}
        confirmingLabel={w.entering}
        backLabel={w.known}
        onBack={accounts.length > 0 ? () => setMode("list") : null}
        onDone={onSignedIn}
        onStep={(shown) => setStep({ of: "form", step: shown })}
      />
    );
  } else if (mode === "forget") {
    body = forgetting ? (
      <div role="alertdialog" aria-label={w.forgetAsk(forgetting.shown)} className="cx-confirm">
        <h2>{w.forgetAsk(forgetting.shown)}</h2>
        <p>{w.forgetNote}</p>
        {trouble ? <p role="alert">{trouble}</p> : null}
        <div className="cx-actions">
          <Button
            variant="default"
            onClick={async () => {
              // Pages only on this device go with the account only once the
              // learner confirms the refusal that named them.
              const confirm = forgetting.unsaved !== undefined;
              let answer = null;
              try {
                answer = await invoke("account_forget", confirm ? { id: forgetting.id, confirm: true } : { id: forgetting.id });
              } catch {
                answer = null;
              }
              if (answer?.ok === true) {
                setForgetting(null);
                setMode("list");
                setTrouble(null);
                load();
              } else if (answer?.refused === "unsaved" && !confirm) {
                const n = Number.isInteger(answer.pages) ? answer.pages : 0;
                setForgetting({ ...forgetting, unsaved: n });
                setTrouble(w.forgetUnsaved(n, answer.asking === true));
              } else setTrouble(w.forgetFailed);
            }}
          >
            {forgetting.unsaved !== undefined ? w.forgetAnyway(forgetting.unsaved) : w.forgetYes}
          </Button>
          <Button variant="ghost" onClick={() => (setForgetting(null), setMode("list"), setTrouble(null))}>
            {w.forgetNo}
          </Button>
        </div>
      </div>
    ) : (
      <section>
        <h2>{w.forgetWhich}</h2>
        <ul className="cx-accounts">
          {accounts.map((entry) => (
            <li key={entry.id}>
              <Button variant="secondary" onClick={() => setForgetting(entry)}>
                {entry.shown}
              </Button>
            </li>
          ))}
        </ul>
        <Button variant="ghost" onClick={() => setMode("list")}>
          {w.forgetNo}
        </Button>
      </section>
    );
  } else {
    body = (
      <section aria-label={w.known}>
        <h2>{w.known}</h2>
        <p>{w.knownNote}</p>
        <p className="cx-quiet">{w.knownCode}</p>
        <ul className="cx-accounts">
          {accounts.map((entry) => (
            <li key={entry.id}>
              <Button
                variant="secondary"
                onClick={() => {
                  setChosen(entry);
                  setMode("known");
                }}
              >
                <span className="cx-initial" aria-hidden="true">
                  {typeof entry.initial === "string" ? entry.initial : ""}
                </span>
                {entry.shown}
              </Button>
            </li>
          ))}
        </ul>
        <div className="cx-actions">
          <Button onClick={() => setMode("form")}>{w.other}</Button>
          <Button variant="ghost" onClick={() => setMode("forget")}>
            {w.forget}
          </Button>
        </div>
      </section>
    );
  }
  let shownForm = null;
  if (accounts !== null && mode === "known" && chosen) shownForm = chosen.id;
  else if (accounts !== null && (mode === "form" || accounts.length === 0)) shownForm = "form";
  const help = nav && shownForm !== null && step.of === shownForm ? (step.step === "code" ? "sign-in-code" : "sign-in") : null;
  return (
    <main className="cx-screen cx-account">
      <div className="cx-help-top">
        <h1>{w.title}</h1>
        {help ? <ScreenHelp key={help} screen={help} nav={nav} /> : null}
      </div>
      {body}
      <LanguageChoice />
    </main>
  );
}

// An account without an e-mail address is asked for one.
export function EmailScreen({ onDone, onSignOut }) {
  const w = words.accountWords;
  return (
    <main className="cx-screen cx-account">
      <h1>{w.emailTitle}</h1>
      <CodeSteps
        note={w.emailNote}
        send={(to) => invoke("account_email", { to })}
        confirm={(to, code) => invoke("account_email_confirm", { to, code })}
        confirmLabel={w.confirm}
        confirmingLabel={w.confirming}
        onDone={onDone}
      />
      <Button variant="ghost" onClick={onSignOut}>
        {w.signOut}
      </Button>
    </main>
  );
}
