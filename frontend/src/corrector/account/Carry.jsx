// The banner at the foot: no network, the question of carrying this device's
// pages into the account, its progress and its end.
import { useEffect, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { followProgress } from "../../frame/following.js";
import { setPagesInAccount } from "../pages.js";
import { words } from "../strings.js";
import { invoke, pageList } from "../common/shared.js";

const CARRIED_MS = 6000;

// The pages are read again once the carry has ended: until then they were
// the device's own, or none when a reading came before the switch to the
// account's. From then on they are the account's (also when the learner
// declined to carry this device's pages, which stay set aside on this
// device, out of the account: the banner and Me say so).
export function reloadWhenCarried(list) {
  return (payload) => {
    if (payload && typeof payload === "object" && payload.kind === "carried") {
      setPagesInAccount(true);
      list.reload();
    }
  };
}

// The banner's state from the progress events: null, or { kind, stage }.
export function carryOf(state, payload) {
  if (!payload || typeof payload !== "object") return state;
  // A failure after the pages reached the account says so, and what failed.
  if (payload.kind === "carry" && payload.stage === "failed" && payload.verified === true)
    return { kind: "carry", stage: "failed", kept: payload.code === "storage_unwritable" ? "noRoom" : "failed" };
  // The question asked again while this page's answer is on its way (a
  // reading the service answered before it heard the answer) is stale: the
  // answer stands, and a decline still ends in the decline's words.
  if (payload.kind === "carry" && payload.stage === "ask" && (state?.kind === "declining" || state?.answered)) return state;
  if (payload.kind === "carry") return { kind: "carry", stage: typeof payload.stage === "string" ? payload.stage : "sending" };
  // The end of a decline this page answered (nothing was carried): the
  // banner says where the pages stayed.
  if (payload.kind === "carried") return { kind: state?.kind === "declining" || state?.kind === "declined" ? "declined" : "carried" };
  return state;
}

export function useCarry() {
  const [carry, setCarry] = useState(null);
  useEffect(() => {
    const reload = reloadWhenCarried(pageList);
    return followProgress((payload) => {
      reload(payload);
      setCarry((state) => carryOf(state, payload));
    });
  }, []);
  useEffect(() => {
    if (carry?.kind !== "carried" && carry?.kind !== "declined") return undefined;
    const timer = setTimeout(() => setCarry(null), CARRIED_MS);
    return () => clearTimeout(timer);
  }, [carry]);
  return [carry, setCarry];
}

export function FootBanner({ offline, carry, setCarry, noRoom = false, onRoom = null }) {
  const w = words.carryWords;
  if (noRoom) {
    return (
      <div className="cx-foot-banner" role="alert">
        <span>{words.shellWords.noRoom}</span>
        {onRoom ? (
          <Button size="sm" variant="ghost" onClick={onRoom}>
            {words.shellWords.retry}
          </Button>
        ) : null}
      </div>
    );
  }
  if (carry?.kind === "carry" && carry.stage === "ask") {
    const answer = async (keep) => {
      setCarry(keep ? { kind: "carry", stage: "sending", answered: true } : { kind: "declining" });
      try {
        await invoke("account_carry_answer", { keep });
      } catch {
        // The service asks again at the next occasion, and the question
        // shows again then.
        setCarry(null);
      }
    };
    return (
      <div className="cx-foot-banner" role="region" aria-label={w.askTitle}>
        <strong>{w.askTitle}</strong> <span>{w.ask}</span>
        <Button size="sm" onClick={() => answer(true)}>
          {w.keep}
        </Button>
        <Button size="sm" variant="ghost" onClick={() => answer(false)}>
          {w.dontKeep}
        </Button>
      </div>
    );
  }
  let text = null;
  if (carry?.kind === "carry" && carry.stage === "failed" && carry.kept) text = carry.kept === "noRoom" ? w.noRoom : w.keptFailed;
  else if (carry?.kind === "carry") text = carry.stage === "failed" ? w.failed : w.sending;
  else if (carry?.kind === "carried") text = w.carried;
  else if (carry?.kind === "declined") text = w.declined();
  else if (offline) text = words.shellWords.offline;
  if (!text) return null;
  return (
    <div className="cx-foot-banner" role="status">
      {text}
    </div>
  );
}
