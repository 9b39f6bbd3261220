// The offer of a copy to an account that has just signed in with no pages,
// and the copies opened with the application, taken from the shell's queue
// into the restore screen.
import { useEffect, useRef, useState } from "react";

import { listenCopyOpened } from "../../frame/client.js";
import { setAside } from "../account/Copies.jsx";
import { copyPlace, keepOpened, keptOpened } from "../account/copies.js";
import { invoke } from "../common/shared.js";
import { readKey, readSession, writeKey, writeSession } from "../common/storage.js";

const DAY_S = 86_400;
// The account that has just signed in on this page (session storage).
export const JUST_ENTERED = "lumaro-copy-just-entered";
const COPY_OFFERED = "lumaro-copy-offered";

// The queue hands each copy out once. Its answers go to the run of the
// shell's effect that takes them now: one that comes after the run that
// asked for it ended (its place changed) goes to the run after it, or waits
// here for one, so that no copy the queue handed out is lost.
let taker = null;
const held = [];

// The offer of a copy to an account that has just signed in on this device
// with no pages, and copies opened with the application.
export function useCopyOffer(account, settled, nav) {
  const [offer, setOffer] = useState(false);
  const id = account?.signedIn ? account.account : null;
  // The account for which the shell's queue has been asked since it signed
  // in: the offer waits for it, since a copy opened with the application may
  // still be in the queue until then (the page's settings coming in delay
  // the asking), and the offer would stand in front of it.
  const [asked, setAsked] = useState(null);
  // Whether a copy opened with the application took the restore screen.
  const took = useRef(false);
  const queueAsked = id !== null && asked === id;
  useEffect(() => {
    if (!id || !queueAsked) return undefined;
    let live = true;
    if (readKey(COPY_OFFERED) !== "1" && readSession(JUST_ENTERED) === id) {
      Promise.all([invoke("copy_sizes", {}), invoke("account_view", {}).catch(() => null)]).then(
        ([sizes, view]) => {
          const created = Number(view?.account?.created ?? view?.created);
          const fresh = Number.isFinite(created) && Date.now() / 1000 - created < DAY_S;
          // A copy opened with the application is already on its way in:
          // the offer would only stand in front of it.
          const opening = took.current || copyPlace.receivedId !== null || keptOpened() !== null;
          if (live && sizes?.pages === 0 && !fresh && !opening) setOffer(true);
        },
        () => {},
      );
    }
    return () => {
      live = false;
    };
  }, [id, queueAsked]);
  // Restoring a copy needs no account: without an online service the copy
  // opens as it does signed in. While signing in is due the copy waits in the
  // shell's queue, taken once an account is in and the page holds its
  // settings (taking them in reloads the page, which would lose what the
  // restore screen said of a copy taken before: an export, say).
  const opens = settled && !(account.service === true && !account.signedIn);
  useEffect(() => {
    if (!opens) return undefined;
    let live = true;
    let first = true;
    // Several copies opened at once (a first start given many files) wait in
    // the shell's queue: the last takes the screen, and the earlier ones,
    // which it would never show, leave the cache.
    const drain = async () => {
      let answer = await invoke("copy_opened", {});
      for (let next = answer ? await invoke("copy_opened", {}) : null; next; next = await invoke("copy_opened", {})) {
        setAside(answer?.id);
        answer = next;
      }
      return answer;
    };
    // A copy on its way in takes the screen the offer would stand in front of.
    const showRestore = () => {
      took.current = true;
      setOffer(false);
      nav.go({ screen: "restore" });
    };
    const take = (answer) => {
      const reloaded = first && keptOpened();
      first = false;
      if (typeof answer?.id === "string" && answer.id) {
        // A copy opened after another that is still unrestored takes
        // the screen from it: the earlier one leaves the cache.
        if (copyPlace.receivedId !== answer.id) setAside(copyPlace.receivedId);
        const kept = keptOpened();
        if (kept && kept !== answer.id && kept !== copyPlace.receivedId) setAside(kept);
        copyPlace.file = null;
        copyPlace.receivedId = answer.id;
        copyPlace.unreceived = null;
        copyPlace.opened += 1;
        keepOpened(answer.id);
        showRestore();
      } else if (!answer && reloaded) {
        // The page was reloaded (signing in may reload it) while the
        // restore screen waited on a copy opened with the application.
        copyPlace.file = null;
        copyPlace.receivedId = reloaded;
        copyPlace.unreceived = null;
        copyPlace.opened += 1;
        showRestore();
      } else if (answer?.error && typeof answer.error === "object") {
        // Opened but not taken in: the restore screen says why.
        copyPlace.file = null;
        copyPlace.receivedId = null;
        copyPlace.unreceived = answer.error;
        copyPlace.opened += 1;
        showRestore();
      }
      setAsked(id);
    };
    taker = take;
    for (const answer of held.splice(0)) take(answer);
    // Each asking asks the queue afresh, after the one before it: a copy
    // queued while one was on its way is the next one's.
    const opened = () => {
      const run = (copyPlace.taking ?? Promise.resolve()).then(drain);
      copyPlace.taking = run.catch(() => null);
      run.then(
        (answer) => {
          if (taker) taker(answer);
          else if (answer) held.push(answer);
        },
        () => {
          if (live) setAsked(id);
        },
      );
    };
    opened();
    window.addEventListener("lumaro-copy-opened", opened);
    // The shell announces a copy opened with the application while the page
    // is open; the record waits in its queue for `copy_opened`.
    let stop = null;
    listenCopyOpened(() => opened()).then(
      (unlisten) => (live ? (stop = unlisten) : unlisten()),
      () => {},
    );
    return () => {
      live = false;
      if (taker === take) taker = null;
      window.removeEventListener("lumaro-copy-opened", opened);
      stop?.();
    };
  }, [opens, id, nav]);
  const answered = () => {
    writeKey(COPY_OFFERED, "1");
    writeSession(JUST_ENTERED, null);
    setOffer(false);
  };
  return [offer, answered];
}
