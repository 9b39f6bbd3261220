// Pieces every list of pages shares: the status strip, the state line, the
// first line as mathematics and one row of the list.
import { MathText } from "../../components/MathText.jsx";
import { notationFor, toLatex, when, words } from "../strings.js";
import { PageThumbnail } from "./Photo.jsx";
import { changedAt, stateLine } from "../pages/list.js";

export function Strip({ strip }) {
  if (!Array.isArray(strip) || strip.length === 0) return null;
  return (
    <span className="cx-strip" aria-hidden="true">
      {strip
        .filter((status) => status !== "given")
        .map((status, index) => (
          <span key={index} className={`cx-strip-mark cx-tone-${status}`} />
        ))}
    </span>
  );
}

export function StateLine({ summary }) {
  const { text, tone } = stateLine(summary, words.stateWords);
  return <span className={`cx-state cx-tone-${tone}`}>{text}</span>;
}

export function FirstLine({ summary }) {
  if (typeof summary.firstLine === "string" && summary.firstLine.trim()) {
    return <MathText className="cx-first-line" latex={toLatex(summary.firstLine, notationFor(summary.notation || "pt"))} />;
  }
  return <span className="cx-first-line">{words.homeWords.photographed(when(changedAt(summary)))}</span>;
}

// The kind of page, shown where a photographed page has its thumbnail.
export function PageSign({ summary }) {
  const label = summary.byHand ? words.pagesWords.handwritten : words.pagesWords.typed;
  const sign = (
    <span className="cx-page-sign" role="img" aria-label={label} title={label}>
      {summary.byHand ? "✎" : "⌨"}
    </span>
  );
  if (typeof summary.thumbnailAssetId !== "string" || !summary.thumbnailAssetId) return sign;
  return (
    <span className="cx-page-sign">
      <PageThumbnail notebookId={summary.notebookId} assetId={summary.thumbnailAssetId} fallback={null} />
    </span>
  );
}

export function PageRow({ summary, current, onOpen, wide }) {
  const time = !summary.verdict ? words.pagesWords.read : when(changedAt(summary)).replace(wide ? `${words.dates.today} ` : "\u0000", "");
  return (
    <li className={current ? "cx-page-row cx-current" : "cx-page-row"}>
      <button type="button" className="cx-page-open" onClick={onOpen} aria-current={current ? "page" : undefined}>
        <PageSign summary={summary} />
        <span className="cx-page-text">
          <FirstLine summary={summary} />
          <span className="cx-page-state">
            <StateLine summary={summary} />
            <Strip strip={summary.strip} />
          </span>
        </span>
        <span className="cx-page-time">{time}</span>
      </button>
    </li>
  );
}
