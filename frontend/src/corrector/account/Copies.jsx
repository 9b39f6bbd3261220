// The copy screens: the sheet that makes a copy of every page, the "copied"
// screen that hands it out, the restore screen, and the offer of a copy to an
// account that has just signed in with no pages.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { useInertOutside } from "../../components/inertOutside.js";
import { isComputer } from "../device.js";
import { words } from "../strings.js";
import { dayAndMonth, timeOfDay } from "../words/format.js";
import { invoke, pageList } from "../common/shared.js";
import { copyPlace, isExport, joinLearnt, keepOpened, keptOpened, localDay, sendCopy, unreceivedWhy } from "./copies.js";

// A hidden file chooser behind a button.
export function FileButton({ label, onFile, variant = "secondary" }) {
  const input = useRef(null);
  return (
    <>
      <Button variant={variant} onClick={() => input.current?.click()}>
        {label}
      </Button>
      <input
        ref={input}
        type="file"
        accept=".lumaro"
        hidden
        aria-label={label}
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (file) onFile(file);
        }}
      />
    </>
  );
}

// Opens the restore screen on a chosen file.
export function restoreFile(nav, file, replace = false) {
  copyPlace.file = file;
  copyPlace.receivedId = null;
  copyPlace.unreceived = null;
  nav.go({ screen: "restore" }, replace);
}

async function handOut(made, setState) {
  const c = words.copiesWords;
  let answer = null;
  try {
    answer = await invoke("copy_hand", { path: made.path, name: c.fileName(made.name), dialog: c.saveDialog });
  } catch {
    answer = null;
  }
  if (answer?.kept === true && answer.durability === "unconfirmed") {
    // The file is in place but the folder could not be flushed: a power cut
    // now could still take it. It is not recorded as kept, and the learner
    // may keep it again.
    setState({ kept: false, trouble: c.keptUnconfirmed, name: typeof answer.name === "string" && answer.name ? answer.name : null });
  } else if (answer?.kept === true) {
    try {
      await invoke("copy_kept", { made: made.made, pages: made.pages });
    } catch {
      // The copy is kept; only the record of it is missing until the next one.
    }
    setState({ kept: true, trouble: null, name: typeof answer.name === "string" && answer.name ? answer.name : null });
  } else if (answer && answer.kept === false) {
    setState({ kept: false, trouble: null });
  } else {
    setState({ kept: false, trouble: c.handFailed });
  }
}

// The sheet "Save a copy".
export function MakeCopySheet({ sizes, nav, onClose }) {
  const c = words.copiesWords;
  const [withPhotographs, setWith] = useState(true);
  const [making, setMaking] = useState(null);
  const [trouble, setTrouble] = useState(null);
  const layer = useRef(null);
  useInertOutside(layer);
  const make = async () => {
    const id = globalThis.crypto.randomUUID();
    setMaking(id);
    setTrouble(null);
    try {
      const made = await invoke("copy_make", { withPhotographs, day: localDay(), id });
      if (!made || made.ok === false) throw { code: made?.refused ?? "copy_error" };
      copyPlace.made = { ...made, withPhotographs };
      setMaking(null);
      onClose();
      if (isComputer()) nav.go({ screen: "copied" });
      else await handOut(copyPlace.made, () => {});
    } catch (error) {
      setMaking(null);
      if (error?.code === "storage_unwritable") setTrouble(c.makeNoRoom());
      else if (error?.code !== "copy_canceled") setTrouble(c.makeFailed);
    }
  };
  return (
    <div className="cx-update-layer" ref={layer}>
      <section className="cx-update-sheet cx-copy-sheet" role="dialog" aria-modal="true" aria-label={c.make}>
        <h2>{c.make}</h2>
        <p>{c.sheetNote(sizes.pages)}</p>
        <fieldset className="cx-choices" disabled={making !== null}>
          {[
            [true, c.withPhotos, c.withPhotosNote(), sizes.withPhotographs],
            [false, c.withoutPhotos, c.withoutPhotosNote, sizes.withoutPhotographs],
          ].map(([value, label, note, bytes]) => (
            <label key={String(value)} className="cx-choice">
              <input type="radio" name="photographs" checked={withPhotographs === value} onChange={() => setWith(value)} />
              <span>
                <strong>{label}</strong> <span className="cx-quiet">{c.size(bytes)}</span>
                <br />
                {note}
              </span>
            </label>
          ))}
        </fieldset>
        {making ? (
          <p role="status" className="cx-progress-line">
            <span className="cx-spinner cx-spinner-small" aria-hidden="true" /> {c.making}
          </p>
        ) : null}
        {trouble ? <p role="alert">{trouble}</p> : null}
        <div className="cx-update-actions">
          {making ? (
            <Button variant="secondary" onClick={() => invoke("copy_cancel", { id: making }).catch(() => {})}>
              {c.stop}
            </Button>
          ) : (
            <>
              <Button variant="secondary" onClick={onClose}>
                {c.close}
              </Button>
              <Button onClick={make}>{isComputer() ? c.doIt : c.saveTo}</Button>
            </>
          )}
        </div>
      </section>
    </div>
  );
}

// "copied": the copy is made and waits to be kept somewhere else.
export function CopiedScreen({ nav }) {
  const c = words.copiesWords;
  const made = copyPlace.made;
  const [state, setState] = useState({ kept: false, trouble: null });
  const [busy, setBusy] = useState(false);
  return (
    <main className="cx-screen cx-copies">
      <h1>{c.madeTitle}</h1>
      {made ? (
        <>
          <p>{c.madeNote()}</p>
          <p className="cx-file-line">
            <strong>{state.name ?? c.fileName(made.name)}</strong>
            <br />
            {c.fileLine(made.pages, made.withPhotographs !== false, made.bytes)}
          </p>
          {state.kept ? (
            <p role="status">{c.kept}</p>
          ) : (
            <Button
              disabled={busy}
              onClick={async () => {
                setBusy(true);
                await handOut(made, setState);
                setBusy(false);
              }}
            >
              {c.choosePlace}
            </Button>
          )}
          {state.trouble ? <p role="alert">{state.trouble}</p> : null}
        </>
      ) : null}
      <p className="cx-quiet">{c.howRestore}</p>
      <Button variant="ghost" onClick={() => nav.go({ screen: "me" }, true)}>
        {c.backToMe}
      </Button>
    </main>
  );
}

const REFUSED = new Set(["newer", "account", "export"]);

// A received copy the learner is done with leaves the cache: restored, all
// of it here already, set aside for another file, or left for Me.
export function setAside(id) {
  if (typeof id === "string" && id) invoke("copy_cancel", { id }).catch(() => {});
}

// "restore": sends the chosen file, shows what the copy holds, restores it.
// `canSwitch`: whether this device signs in to accounts at all (another
// account's copy is restored by switching to it).
export function RestoreScreen({ nav, onSwitchAccount, onUpdate, canSwitch = true }) {
  const c = words.copiesWords;
  // A copy opened with the application that could not be taken in opens the
  // screen on why.
  const [unreceived] = useState(() => {
    const failure = copyPlace.unreceived;
    copyPlace.unreceived = null;
    // A page reloaded while a copy opened with the application waited here.
    if (!failure && !copyPlace.file && !copyPlace.receivedId) copyPlace.receivedId = keptOpened();
    return failure;
  });
  const [stage, setStage] = useState(unreceived ? "refused" : copyPlace.file || copyPlace.receivedId ? "reading" : "choose");
  const [percent, setPercent] = useState(0);
  const [read, setRead] = useState(null);
  const [result, setResult] = useState(null);
  const [refused, setRefused] = useState(unreceived ? { why: unreceivedWhy(unreceived), shown: "" } : null);
  const started = useRef(false);

  const begin = async () => {
    setStage("reading");
    setPercent(0);
    setRefused(null);
    try {
      let id = copyPlace.receivedId;
      if (copyPlace.file) {
        const file = copyPlace.file;
        copyPlace.file = null;
        // An export is told for what it is before anything is sent: signed in,
        // the bytes would go to the online notebook, which knows no exports.
        if (await isExport(file)) {
          setRefused({ why: "export", shown: "" });
          setStage("refused");
          return;
        }
        id = await sendCopy(file, invoke, setPercent);
        copyPlace.receivedId = id;
      }
      const answer = await invoke("copy_read", { id });
      if (answer?.ok !== true) {
        keepOpened(null);
        setRefused({ why: REFUSED.has(answer?.refused) ? answer.refused : "broken", shown: answer?.shown ?? "" });
        setStage("refused");
        return;
      }
      if (answer.missing === 0) {
        // Nothing of it to restore: it has had its use.
        setAside(id);
        copyPlace.receivedId = null;
        keepOpened(null);
      }
      setRead(answer);
      setStage("read");
    } catch (error) {
      const why = error?.refused === "unreadable" || error?.refused === "gone" ? error.refused : error?.refused ? "broken" : unreceivedWhy(error);
      setRefused({ why, shown: "" });
      setStage("refused");
    }
  };
  useEffect(() => {
    if (stage === "reading" && !started.current) {
      started.current = true;
      begin();
    }
    // Run once when the screen opens with a copy.
  }, []);
  const choose = (file) => {
    setAside(copyPlace.receivedId);
    copyPlace.file = file;
    copyPlace.receivedId = null;
    copyPlace.unreceived = null;
    keepOpened(null);
    begin();
  };

  const restore = async () => {
    setStage("restoring");
    try {
      const answer = await invoke("copy_restore", { id: copyPlace.receivedId });
      if (answer?.ok !== true) {
        setRefused({ why: REFUSED.has(answer?.refused) ? answer.refused : "broken", shown: answer?.shown ?? "" });
        setStage("refused");
        return;
      }
      const lessons = joinLearnt(answer.learnt, answer.enteredIds);
      copyPlace.receivedId = null;
      keepOpened(null);
      pageList.reload();
      setResult({ ...answer, lessons });
      setStage("done");
    } catch (error) {
      setRefused({ why: unreceivedWhy(error) === "room" ? "room" : "failed", shown: "" });
      setStage("refused");
    }
  };

  let body;
  if (stage === "choose") {
    body = (
      <>
        <p>{c.nothing}</p>
        <FileButton label={c.restore} onFile={choose} variant="default" />
      </>
    );
  } else if (stage === "reading") {
    body = (
      <p role="status" className="cx-progress-line">
        <span className="cx-spinner cx-spinner-small" aria-hidden="true" /> {c.reading(percent)}
      </p>
    );
  } else if (stage === "read" || stage === "restoring") {
    const made = Number(read.made);
    body = (
      <>
        <p>{c.madeAt(dayAndMonth(made), timeOfDay(made))}</p>
        <dl className="cx-copy-facts">
          <dt>{c.inCopy}</dt>
          <dd>{read.pages}</dd>
          <dt>{c.enter(read.missing)}</dt>
          <dd>{c.enterNote(read.missing)}</dd>
          <dt>{c.already(read.kept)}</dt>
          <dd>{c.alreadyNote(read.kept)}</dd>
          <dt>{c.learnt}</dt>
          <dd>{c.learntNote}</dd>
          <dt>{c.onlyJoins}</dt>
          <dd>{c.onlyJoinsNote()}</dd>
        </dl>
        {read.missing > 0 ? (
          <Button disabled={stage === "restoring"} onClick={restore}>
            {stage === "restoring" ? c.restoring : c.restoreN(read.missing)}
          </Button>
        ) : (
          <p role="status">{c.allHere()}</p>
        )}
      </>
    );
  } else if (stage === "done") {
    body = (
      <>
        <h2>{c.entered(result.entered)}</h2>
        <p>{c.nowHave(result.total)}</p>
        {result.kept > 0 ? <p>{c.stayed(result.kept)}</p> : null}
        {result.lessons > 0 ? <p>{c.lessonsCount(result.lessons)}</p> : null}
        <p>{c.choicesStayed}</p>
        <div className="cx-actions">
          <Button onClick={() => nav.go({ screen: "notebook" }, true)}>{c.seePages}</Button>
          <Button variant="ghost" onClick={() => nav.go({ screen: "me" }, true)}>
            {c.backToMe}
          </Button>
        </div>
      </>
    );
  } else {
    const why = refused?.why;
    body = (
      <div role="alert">
        {why === "newer" ? (
          <>
            <h2>{c.newer}</h2>
            <p>{c.newerNote}</p>
            <Button onClick={onUpdate}>{c.update}</Button>
          </>
        ) : why === "account" ? (
          <>
            <h2>{c.account}</h2>
            <p>{c.accountNote(refused.shown)}</p>
            {canSwitch ? <Button onClick={onSwitchAccount}>{c.switchAccount}</Button> : <p>{c.switchNone()}</p>}
          </>
        ) : why === "export" ? (
          <>
            <h2>{c.exported}</h2>
            <p>{c.exportedNote}</p>
          </>
        ) : why === "broken" ? (
          <>
            <h2>{c.broken}</h2>
            <p>{c.brokenNote}</p>
          </>
        ) : why === "room" ? (
          <>
            <h2>{c.noRoom}</h2>
            <p>{c.noRoomNote()}</p>
          </>
        ) : why === "unreadable" || why === "gone" ? (
          <>
            <h2>{c.unreadable}</h2>
            <p>{why === "gone" ? c.goneNote : c.unreadableNote}</p>
          </>
        ) : (
          <p>{c.failed}</p>
        )}
        <FileButton label={c.another} onFile={choose} />
      </div>
    );
  }
  return (
    <main className="cx-screen cx-copies">
      <h1>{c.restore}</h1>
      {body}
      {stage !== "done" ? (
        <Button
          variant="ghost"
          onClick={() => {
            // Set aside: a reload no longer comes back to it, and the cache
            // no longer holds it.
            keepOpened(null);
            setAside(copyPlace.receivedId);
            copyPlace.receivedId = null;
            nav.go({ screen: "me" }, true);
          }}
        >
          {c.backToMe}
        </Button>
      ) : null}
    </main>
  );
}

// The offer of a copy to an account that has just come in with no pages.
export function CopyOffer({ nav, onAnswered }) {
  const c = words.copiesWords;
  return (
    <main className="cx-screen cx-center cx-copies">
      <h1>{c.offerTitle}</h1>
      <p>{c.offerNote}</p>
      <div className="cx-actions">
        <FileButton
          label={c.restore}
          variant="default"
          onFile={(file) => {
            onAnswered();
            restoreFile(nav, file);
          }}
        />
        <Button variant="ghost" onClick={onAnswered}>
          {c.offerWithout}
        </Button>
      </div>
    </main>
  );
}
