// The update offer as the learner sees it: the card in the side column of the
// wide layout and the sheet with the release notes. Both read the offer and
// status of `useUpdates` and act through it.
import { useRef } from "react";

import { Button } from "../../components/Button.jsx";
import { useInertOutside } from "../../components/inertOutside.js";
import { words } from "../strings.js";
import { paragraphsOf, percentOf } from "./updates.js";

function Progress({ status }) {
  const w = words.updateWords;
  const percent = percentOf(status);
  return (
    <>
      <div className="cx-update-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent ?? undefined}>
        <span style={{ width: `${percent ?? 0}%` }} />
      </div>
      <p>{percent === null ? w.keepWorking : w.progress(percent)}</p>
    </>
  );
}

// Why a download or an installation failed: the signature check, the
// installation, else the network.
const failureOf = (status) => (status?.why === "signature" || status?.why === "install" ? status.why : "network");

// The card of a "restart" offer while its stage is not "none".
export function UpdateCard({ updates }) {
  const { offer, status } = updates;
  if (!offer || offer.how !== "restart" || !status || status.stage === "none") return null;
  const w = words.updateWords;
  const version = offer.version;
  let body;
  switch (status.stage) {
    case "fetching":
      body = (
        <>
          <h2>{w.fetching(version)}</h2>
          <Progress status={status} />
        </>
      );
      break;
    case "ready":
      body = (
        <>
          <h2>{w.ready(version)}</h2>
          <p>{w.readyNote}</p>
          <Button size="sm" onClick={updates.apply}>
            {w.apply}
          </Button>
        </>
      );
      break;
    case "failed": {
      const why = failureOf(status);
      body = (
        <>
          <h2>{w.failed[why].title(version)}</h2>
          <p>{w.failed[why].note}</p>
          {why === "network" ? (
            <Button size="sm" variant="secondary" onClick={updates.fetchUpdate}>
              {w.retry}
            </Button>
          ) : null}
        </>
      );
      break;
    }
    default:
      body = (
        <>
          <h2>{w.noticeTitle(version)}</h2>
          <div className="cx-update-actions">
            <Button size="sm" variant="secondary" onClick={updates.openSheet}>
              {w.whatsNew}
            </Button>
            <Button size="sm" onClick={updates.fetchUpdate}>
              {w.fetch}
            </Button>
          </div>
        </>
      );
  }
  return (
    <section className="cx-update-card" aria-label={w.cardLabel}>
      {body}
    </section>
  );
}

// The sheet of an offer that a system installer puts in place: one button,
// which downloads when needed and installs once the download is ready.
function InstallerSheet({ updates }) {
  const { offer, status, handover } = updates;
  const w = words.updateWords;
  const stage = status?.stage ?? "found";
  const failed = stage === "failed";
  const refused = failed && status?.why === "signature";
  const main = stage === "ready" ? w.install : failed ? w.retry : w.installWhenDone;
  const layer = useRef(null);
  useInertOutside(layer);
  return (
    <div ref={layer} className="cx-update-layer">
      <section className="cx-update-sheet" role="dialog" aria-modal="true" aria-label={w.installerTitle}>
        <h2>{w.installerTitle}</h2>
        {paragraphsOf(offer.notes).map((paragraph, index) => (
          <p key={index}>{paragraph}</p>
        ))}
        <p>{w.staysNote}</p>
        {handover ? (
          <p className="cx-update-handover" role="status">
            {handover === "handed" ? w.handed() : w.allow}
          </p>
        ) : null}
        <div className="cx-update-actions">
          <Button size="sm" variant="secondary" onClick={updates.closeSheet}>
            {w.later}
          </Button>
          {refused ? null : (
            <Button size="sm" onClick={updates.install}>
              {main}
            </Button>
          )}
        </div>
      </section>
    </div>
  );
}

// The sheet of an offer's notes, with what can be done in its stage.
export function UpdateSheet({ updates }) {
  const { offer, sheet } = updates;
  if (!sheet || !offer) return null;
  if (offer.how === "installer") return <InstallerSheet updates={updates} />;
  return <NotesSheet updates={updates} />;
}

function NotesSheet({ updates }) {
  const { offer, status } = updates;
  const w = words.updateWords;
  const stage = status?.stage ?? "found";
  const size = typeof offer.size === "number" ? offer.size : null;
  const layer = useRef(null);
  useInertOutside(layer);
  return (
    <div ref={layer} className="cx-update-layer">
      <section className="cx-update-sheet" role="dialog" aria-modal="true" aria-label={w.sheetTitle(offer.version)}>
        <h2>{w.sheetTitle(offer.version)}</h2>
        <p className="cx-update-version">{w.version(offer.version, size)}</p>
        {paragraphsOf(offer.notes).map((paragraph, index) => (
          <p key={index}>{paragraph}</p>
        ))}
        <p>{w.staysNote}</p>
        {stage === "fetching" ? <Progress status={status} /> : null}
        {stage === "failed" ? (
          <div className="cx-update-failed" role="status">
            <h3>{w.failed[failureOf(status)].title(offer.version)}</h3>
            <p>{w.failed[failureOf(status)].note}</p>
          </div>
        ) : null}
        <div className="cx-update-actions">
          <Button size="sm" variant="secondary" onClick={updates.closeSheet}>
            {w.later}
          </Button>
          {stage === "found" ? (
            <Button size="sm" onClick={updates.fetchUpdate}>
              {w.fetch}
            </Button>
          ) : null}
          {stage === "ready" ? (
            <Button size="sm" onClick={updates.apply}>
              {w.apply}
            </Button>
          ) : null}
          {stage === "failed" && status?.why === "network" ? (
            <Button size="sm" onClick={updates.fetchUpdate}>
              {w.retry}
            </Button>
          ) : null}
        </div>
      </section>
    </div>
  );
}
