// Update offers: the shell asks whether a newer version exists when it starts,
// every 30 minutes and when the page comes back into view at least 5 minutes
// after the last check; an offer becomes a notice, and while a download runs
// its progress is read every 500 ms. The native side does the finding,
// downloading, verifying and installing; this only reads its stages.
import { useCallback, useEffect, useRef, useState } from "react";

import { words } from "../strings.js";
import { addNotice, removeNotices } from "../common/notices.js";

export const CHECK_EVERY_MS = 30 * 60 * 1000;
export const VISIBLE_AFTER_MS = 5 * 60 * 1000;
export const POLL_MS = 500;

// A version's first three numbers, a leading "v" ignored; null when it has none.
export function versionNumbers(text) {
  const found = /^v?(\d+)\.(\d+)\.(\d+)/.exec(typeof text === "string" ? text.trim() : "");
  return found ? found.slice(1, 4).map(Number) : null;
}

// -1, 0 or 1; versions that cannot be read count as equal.
export function compareVersions(a, b) {
  const x = versionNumbers(a);
  const y = versionNumbers(b);
  if (!x || !y) return 0;
  for (let i = 0; i < 3; i += 1) if (x[i] !== y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// The notes' first sentence (up to its stop), or null when they are empty.
export function firstSentence(notes) {
  const text = typeof notes === "string" ? notes.trim() : "";
  if (!text) return null;
  const paragraph = text.split(/\n\s*\n/)[0].replace(/\s+/g, " ").trim();
  const found = /^.*?[.!?…](?=\s|$)/u.exec(paragraph);
  return found ? found[0] : paragraph;
}

export const paragraphsOf = (notes) =>
  (typeof notes === "string" ? notes : "")
    .split(/\n\s*\n/)
    .map((part) => part.replace(/\s+/g, " ").trim())
    .filter(Boolean);

// The whole percentage received, bounded to 0..100; null without a total.
export function percentOf(status) {
  if (!status || typeof status.total !== "number" || status.total <= 0) return null;
  const received = typeof status.received === "number" ? status.received : 0;
  return Math.min(100, Math.max(0, Math.floor((received * 100) / status.total)));
}

export const isOffer = (offer) => offer !== null && typeof offer === "object" && typeof offer.version === "string";

// The notice of an offer.
export function offerNotice(offer, table = words.updateWords) {
  return {
    id: `update-${offer.version}`,
    kind: "update",
    title: table.noticeTitle(offer.version),
    text: firstSentence(offer.notes) ?? table.noticeText,
    action: { label: offer.how === "store" ? table.openStore : table.noticeAction, to: "update" },
  };
}

// Update notices of versions up to the installed one go.
export const isPassedNotice = (installed) => (entry) =>
  entry.kind === "update" && entry.id.startsWith("update-") && compareVersions(entry.id.slice(7), installed) <= 0;

// The offer, its status and the operations on them, once the shell has started.
export function useUpdates(started, options) {
  // The callers' functions may change from one drawing to the next; the
  // checks keep to one schedule.
  const given = useRef(options);
  given.current = options;
  const invoke = useCallback((command, args) => given.current.invoke(command, args), []);
  const onNotices = useCallback(() => given.current.onNotices?.(), []);
  const now = useCallback(() => (given.current.now ? given.current.now() : Date.now()), []);
  const [offer, setOffer] = useState(null);
  const [status, setStatus] = useState(null);
  const [sheet, setSheet] = useState(false);
  const lastCheck = useRef(0);
  const live = useRef(true);

  const readStatus = useCallback(async () => {
    try {
      const answer = await invoke("update_status", {});
      if (live.current) setStatus(answer);
      return answer;
    } catch {
      return null;
    }
  }, [invoke]);

  const check = useCallback(async () => {
    lastCheck.current = now();
    let found = null;
    try {
      found = await invoke("update_check", {});
    } catch {
      found = null;
    }
    const current = await readStatus();
    if (current && typeof current.installed === "string") removeNotices(isPassedNotice(current.installed));
    if (isOffer(found) && (!current || compareVersions(found.version, current.installed) > 0)) {
      addNotice(offerNotice(found));
      if (live.current) setOffer(found);
    } else if (live.current) {
      setOffer(null);
    }
    onNotices();
  }, [invoke, readStatus, onNotices, now]);

  useEffect(() => {
    live.current = true;
    if (!started) return undefined;
    check();
    const timer = setInterval(check, CHECK_EVERY_MS);
    const onVisible = () => {
      if (document.visibilityState === "visible" && now() - lastCheck.current >= VISIBLE_AFTER_MS) check();
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      live.current = false;
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, [started, check, now]);

  // While a download runs its progress is read until the stage changes.
  const fetching = status?.stage === "fetching";
  useEffect(() => {
    if (!fetching) return undefined;
    const timer = setInterval(readStatus, POLL_MS);
    return () => clearInterval(timer);
  }, [fetching, readStatus]);

  const fetchUpdate = useCallback(async () => {
    try {
      const answer = await invoke("update_fetch", {});
      if (live.current && answer && typeof answer.stage === "string") setStatus({ ...answer, installed: status?.installed ?? "" });
    } catch {
      // Retried at the next occasion.
    }
    await readStatus();
  }, [invoke, readStatus, status]);

  const apply = useCallback(async () => {
    try {
      // The window restarts into the new version; an answer "allow" or
      // "handed" keeps it.
      await invoke("update_apply", {});
    } catch {
      // The stage says what went wrong.
    }
    await readStatus();
  }, [invoke, readStatus]);

  // An installer offer: its download is fetched when needed and waited for,
  // and the installer is started only once the download is ready. The
  // system may then ask the learner ("handed"), or first want Lumaro allowed
  // to install apps ("allow"); the window stays in both cases.
  const [handover, setHandover] = useState(null);
  const installing = useRef(false);
  const installOnce = useCallback(async () => {
    setHandover(null);
    let current = status;
    const fetchable = !current || current.stage === "none" || current.stage === "found" || (current.stage === "failed" && current.why !== "signature");
    if (fetchable) {
      try {
        const answer = await invoke("update_fetch", {});
        if (answer && typeof answer.stage === "string") current = answer;
      } catch {
        // The status read next says where the download stands.
      }
    }
    current = (await readStatus()) ?? current;
    while (live.current && current?.stage === "fetching") {
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
      current = (await readStatus()) ?? current;
    }
    if (!live.current || current?.stage !== "ready") return;
    let answer = null;
    try {
      answer = await invoke("update_apply", {});
    } catch {
      // The stage says what went wrong.
    }
    if (live.current && (answer?.state === "handed" || answer?.state === "allow")) setHandover(answer.state);
    await readStatus();
  }, [invoke, readStatus, status]);
  const install = useCallback(async () => {
    // A second press while the first still waits does not apply twice.
    if (installing.current) return;
    installing.current = true;
    try {
      await installOnce();
    } finally {
      installing.current = false;
    }
  }, [installOnce]);

  return { offer, status, sheet, handover, openSheet: () => setSheet(true), closeSheet: () => setSheet(false), fetchUpdate, apply, install };
}
