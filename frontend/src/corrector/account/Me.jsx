// The "me" screen: what the corrector knows of the learner, the notices, the
// copy card, the slips of the last two weeks and the settings, with deleting
// everything at its foot.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";

import { Button } from "../../components/Button.jsx";
import { useInertOutside } from "../../components/inertOutside.js";
import { followProgress } from "../../frame/following.js";
import { useAppearanceSetting } from "../common/appearance.js";
import { changedAt, usePageList } from "../pages/list.js";
import { onPagesInAccount, pagesInAccount } from "../pages.js";
import { isOffered } from "../practice/table.js";
import { learningHelpOn, keepLearningHelp } from "../screens/learningHelp.js";
import { words } from "../strings.js";
import { dayAndMonth } from "../words/format.js";
import { invoke, pageList } from "../common/shared.js";
import { markNoticesRead, readNotices } from "../common/notices.js";
import { readKey, writeKey } from "../common/storage.js";
import { openIntro } from "../intro/IntroLayer.jsx";
import { FileButton, MakeCopySheet, restoreFile } from "./Copies.jsx";
import { keepingPhotos, photoLibraryOffered, turnKeepingPhotos } from "./photos.js";
import { LanguageChoice } from "./SignIn.jsx";

const DAY_S = 86_400;
const VOICE_KEY = "lumaro-voz";

// Slips on pages changed in the last 14 days: kind, pages and the latest
// change, by count then most recent.
export function recentSlips(pages, now = Date.now() / 1000) {
  const found = new Map();
  for (const summary of pages ?? []) {
    const at = changedAt(summary);
    if (!(now - at <= 14 * DAY_S)) continue;
    const kinds = new Set(Array.isArray(summary.slips) ? summary.slips.filter((kind) => typeof kind === "string") : []);
    const one = summary?.verdict?.slip?.kind;
    if (typeof one === "string") kinds.add(one);
    for (const kind of kinds) {
      const entry = found.get(kind) ?? { kind, pages: 0, at: 0 };
      entry.pages += 1;
      entry.at = Math.max(entry.at, at);
      found.set(kind, entry);
    }
  }
  return [...found.values()].sort((a, b) => b.pages - a.pages || b.at - a.at);
}

// How many pages changed in the last 14 days have a wrong line.
export function recentWrongPages(pages, now = Date.now() / 1000) {
  return (pages ?? []).filter((summary) => now - changedAt(summary) <= 14 * DAY_S && (summary?.verdict?.wrong > 0 || (Array.isArray(summary?.strip) && summary.strip.includes("wrong")))).length;
}

function Notices({ notices, onAct, onReadAll }) {
  const m = words.meWords;
  return (
    <section className="cx-card" aria-label={m.notices}>
      <h2>{m.notices}</h2>
      {notices.length === 0 ? <p className="cx-quiet">{m.noNotices}</p> : null}
      <ul className="cx-notices">
        {notices.map((notice) => (
          <li key={notice.id} className={notice.read ? "" : "cx-unread"}>
            <h3>
              {notice.title}
              {notice.read ? null : <span className="cx-badge">{m.unread}</span>}
            </h3>
            <p>{notice.text}</p>
            <Button size="sm" variant="secondary" onClick={() => onAct(notice)}>
              {notice.action.label}
            </Button>
          </li>
        ))}
      </ul>
      {notices.some((notice) => !notice.read) ? (
        <Button size="sm" variant="ghost" onClick={onReadAll}>
          {m.readAll}
        </Button>
      ) : null}
    </section>
  );
}

// Why a copy cannot be made yet, when the sizes were refused for it: the
// question of carrying this device's pages is open, or the carry runs.
const WAITS = { carry_ask: "makeAfterQuestion", carry_in_progress: "makeAfterCarry" };

export function CopyCard({ nav, pages, opened }) {
  const c = words.copiesWords;
  const inAccount = useSyncExternalStore(onPagesInAccount, pagesInAccount);
  const [sizes, setSizes] = useState(null);
  const [waits, setWaits] = useState(null);
  const [asked, setAsked] = useState(0);
  const [sheet, setSheet] = useState(Boolean(opened));
  useEffect(() => {
    let live = true;
    invoke("copy_sizes", {}).then(
      (answer) => {
        if (!live) return;
        setSizes(answer);
        setWaits(null);
      },
      (error) => {
        if (!live) return;
        setSizes(null);
        setWaits(WAITS[error?.code] ?? null);
      },
    );
    return () => {
      live = false;
    };
  }, [asked]);
  // A carry answered or ended lets the copy be made: the sizes are asked again.
  useEffect(() => {
    if (!waits) return undefined;
    return followProgress((payload) => {
      if (payload?.kind === "carried" || payload?.kind === "carry") setAsked((n) => n + 1);
    });
  }, [waits]);
  const count = sizes?.pages ?? pages?.length ?? 0;
  const last = typeof sizes?.lastMade === "number" ? sizes.lastMade : null;
  const since = last === null ? null : (pages ?? []).filter((summary) => changedAt(summary) > last).length;
  return (
    <section className="cx-card" aria-label={c.card}>
      <h2>{c.card}</h2>
      <p>{inAccount ? c.inAccount(count) : c.onDevice(count)}</p>
      <dl className="cx-copy-facts">
        <dt>{c.last}</dt>
        <dd>{last === null ? c.none : dayAndMonth(last)}</dd>
        {last !== null ? (
          <>
            <dt>{c.since}</dt>
            <dd>{c.written(since)}</dd>
          </>
        ) : null}
      </dl>
      <Button variant="ghost" size="sm" onClick={() => nav.go({ screen: "notebook" })}>
        {c.seePages}
      </Button>
      <div className="cx-actions">
        <Button disabled={!sizes} onClick={() => setSheet(true)} aria-describedby={waits ? "cx-copy-waits" : undefined}>
          {c.make}
        </Button>
        <FileButton label={c.restore} onFile={(file) => restoreFile(nav, file)} />
      </div>
      {waits ? (
        <p id="cx-copy-waits" role="status" className="cx-quiet">
          {c[waits]}
        </p>
      ) : null}
      {sheet && sizes ? <MakeCopySheet sizes={sizes} nav={nav} onClose={() => setSheet(false)} /> : null}
    </section>
  );
}

// Pages of this device that stayed out of the account (the learner chose
// not to keep them there): how many, and keeping them there after all.
function LeftHere() {
  const w = words.carryWords;
  const [left, setLeft] = useState(0);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () =>
      invoke("account_list", {}).then(
        (answer) => {
          const current = Array.isArray(answer?.accounts) ? answer.accounts.find((entry) => entry?.current === true) : null;
          if (live) setLeft(Number.isInteger(current?.onDevice) ? current.onDevice : 0);
        },
        () => {},
      );
    read();
    // A carry that ends (or a decline) changes what is left here.
    const stop = followProgress((payload) => {
      if (payload?.kind === "carried") read();
    });
    return () => {
      live = false;
      stop();
    };
  }, []);
  if (left <= 0) return null;
  return (
    <section className="cx-card" aria-label={w.askTitle}>
      <p>{w.leftHere(left)}</p>
      <Button
        size="sm"
        disabled={busy}
        onClick={async () => {
          setBusy(true);
          try {
            await invoke("account_carry_answer", { keep: true });
            setLeft(0);
          } catch {
            setBusy(false);
          }
        }}
      >
        {w.keepNow}
      </Button>
    </section>
  );
}

function Choice({ label, value, options, onChange }) {
  return (
    <fieldset className="cx-setting">
      <legend>{label}</legend>
      {options.map(([key, shown]) => (
        <label key={key}>
          <input type="radio" name={label} checked={value === key} onChange={() => onChange(key)} /> {shown}
        </label>
      ))}
    </fieldset>
  );
}

// Every page of the store, also those not read or marked yet.
async function everyPage() {
  const listed = await invoke("list_notebooks", {});
  return (Array.isArray(listed) ? listed : []).map((entry) => entry?.id ?? entry?.notebookId).filter((id) => typeof id === "string");
}

function DeleteAll({ pages }) {
  const m = words.meWords;
  const [ids, setIds] = useState(null);
  const [done, setDone] = useState(null);
  const [trouble, setTrouble] = useState(null);
  const [asking, setAsking] = useState(false);
  const askLayer = useRef(null);
  useInertOutside(askLayer, asking);
  useEffect(() => {
    let live = true;
    everyPage().then(
      (found) => live && setIds(found),
      () => live && setIds(null),
    );
    return () => {
      live = false;
    };
  }, [pages]);
  if (!ids || ids.length === 0) return null;
  const run = async () => {
    setTrouble(null);
    let failed = false;
    setDone(0);
    for (let index = 0; index < ids.length; index += 1) {
      try {
        await invoke("delete_page", { notebookId: ids[index] });
      } catch {
        failed = true;
      }
      setDone(index + 1);
    }
    for (const key of ["lumaro-practice-pages", "lumaro-lesson-pages", "lumaro-paths"]) writeKey(key, null);
    setDone(null);
    setAsking(false);
    if (failed) setTrouble(m.deleteFailed);
    await pageList.reload();
    setIds(await everyPage().catch(() => []));
  };
  return (
    <section className="cx-danger">
      <Button variant="outline" onClick={() => setAsking(true)}>
        {m.deleteAll}
      </Button>
      {trouble ? <p role="alert">{trouble}</p> : null}
      {asking ? (
        <div className="cx-update-layer" ref={askLayer}>
          <section className="cx-update-sheet" role="alertdialog" aria-modal="true" aria-label={m.deleteAsk}>
            <h2>{m.deleteAsk}</h2>
            <p>{m.deleteNote(ids.length)}</p>
            {done !== null ? <p role="status">{m.deleting(done, ids.length)}</p> : null}
            <div className="cx-update-actions">
              <Button variant="secondary" disabled={done !== null} onClick={() => setAsking(false)}>
                {m.deleteNo}
              </Button>
              <Button disabled={done !== null} onClick={run}>
                {m.deleteYes}
              </Button>
            </div>
          </section>
        </div>
      ) : null}
    </section>
  );
}

// "Also keep them on the phone": shown only where the device has a
// photographs library; refused, it stays off and says so.
function KeepPhotos() {
  const m = words.meWords;
  const [offered, setOffered] = useState(() => photoLibraryOffered());
  const [on, setOn] = useState(() => keepingPhotos(readKey));
  const [denied, setDenied] = useState(false);
  const [asking, setAsking] = useState(false);
  if (!offered) return null;
  const change = async (wanted) => {
    setAsking(true);
    setDenied(false);
    const answer = await turnKeepingPhotos(wanted, { invoke, write: writeKey });
    setAsking(false);
    setOn(answer.on);
    if (answer.unavailable) setOffered(false);
    else if (answer.denied) setDenied(true);
  };
  return (
    <div className="cx-setting">
      <label>
        <input type="checkbox" checked={on} disabled={asking} onChange={(event) => change(event.target.checked)} /> {m.keepPhotos()}
        <span className="cx-quiet"> · {m.keepPhotosNote}</span>
      </label>
      {denied ? <p role="alert">{m.photosDenied}</p> : null}
    </div>
  );
}

// Follows a notice's action, marking it read.
export function followNotice(notice, { nav, onUpdate }) {
  markNoticesRead(notice.id);
  const to = notice.action.to;
  if (to === "update") onUpdate?.();
  else if (to === "notebook") nav.go({ screen: "notebook" });
  else if (to === "copy") nav.go({ screen: "me", copy: true });
  else if (to.startsWith("theme/")) nav.go({ screen: "theme", theme: to.slice("theme/".length) });
}

export function MeScreen({ route, nav, account, onSignOut, onNotices, onUpdate }) {
  const m = words.meWords;
  const { pages } = usePageList(pageList);
  const inAccount = useSyncExternalStore(onPagesInAccount, pagesInAccount);
  const [notices, setNotices] = useState(() => readNotices());
  const [help, setHelp] = useState(() => learningHelpOn());
  const [voice, setVoice] = useState(() => (readKey(VOICE_KEY) === "rex" ? "rex" : "eve"));
  const [look, setLook] = useAppearanceSetting();
  const refresh = () => {
    setNotices(readNotices());
    onNotices?.();
  };
  const act = (notice) => {
    followNotice(notice, { nav, onUpdate });
    refresh();
  };
  // Only the slips the list can name are listed; pages whose mistakes have
  // no such name are not "no slips".
  const slips = recentSlips(pages).filter((slip) => words.slips?.[slip.kind]?.title);
  const wrongPages = slips.length === 0 ? recentWrongPages(pages) : 0;
  const most = slips[0]?.pages ?? 1;
  return (
    <main className="cx-screen cx-me">
      <header className="cx-me-head">
        <h1>{m.title(account?.signedIn ? account.shown : null)}</h1>
        {account?.signedIn ? (
          <Button variant="secondary" size="sm" onClick={onSignOut}>
            {m.switchAccount}
          </Button>
        ) : null}
      </header>
      <h2>{m.knowTitle}</h2>
      {/* What is known of the learner is kept where the pages are. */}
      <p className="cx-quiet">{inAccount ? m.knowNote : m.knowNoteHere}</p>
      <Notices
        notices={notices}
        onAct={act}
        onReadAll={() => {
          markNoticesRead(null);
          refresh();
        }}
      />
      <CopyCard key={route.copy ? "copy" : "plain"} nav={nav} pages={pages} opened={route.copy === true} />
      <LeftHere />
      <section className="cx-card" aria-label={m.slipsTitle}>
        <h2>{m.slipsTitle}</h2>
        {slips.length === 0 ? <p className="cx-quiet">{wrongPages > 0 ? m.unnamedSlips(wrongPages) : m.noSlips}</p> : null}
        <ul className="cx-slips">
          {slips.map((slip) => {
            const title = words.slips?.[slip.kind]?.title ?? null;
            if (!title) return null;
            const practise = help && isOffered(slip.kind);
            const inner = (
              <>
                <span>{title}</span> <span className="cx-quiet">{m.slipPages(slip.pages)}</span>
                <span className="cx-slip-bar" style={{ width: `${Math.round((slip.pages * 100) / most)}%` }} aria-hidden="true" />
              </>
            );
            return (
              <li key={slip.kind}>
                {practise ? (
                  <button type="button" onClick={() => nav.go({ screen: "practice", slip: slip.kind, from: "list" })}>
                    {inner}
                  </button>
                ) : (
                  inner
                )}
              </li>
            );
          })}
        </ul>
      </section>
      <div className="cx-actions">
        <Button variant="ghost" onClick={() => nav.go({ screen: "help" })}>
          {m.help}
        </Button>
        <Button variant="ghost" onClick={openIntro}>
          {m.intro}
        </Button>
      </div>
      <section className="cx-card" aria-label={m.settings}>
        <h2>{m.settings}</h2>
        <label className="cx-setting">
          <input
            type="checkbox"
            checked={help}
            onChange={(event) => {
              keepLearningHelp(event.target.checked);
              setHelp(event.target.checked);
            }}
          />{" "}
          {m.learningHelp}
          <span className="cx-quiet"> · {m.learningHelpNote}</span>
        </label>
        <Choice
          label={m.appearance}
          value={look}
          options={[
            ["light", m.light],
            ["dark", m.dark],
            ["system", m.system()],
          ]}
          onChange={setLook}
        />
        <Choice
          label={m.voice}
          value={voice}
          options={[
            ["eve", m.female],
            ["rex", m.male],
          ]}
          onChange={(value) => {
            writeKey(VOICE_KEY, value);
            setVoice(value);
          }}
        />
        <LanguageChoice signedIn={account?.signedIn === true} />
        <KeepPhotos />
      </section>
      <DeleteAll pages={pages} />
    </main>
  );
}
