// The stage's status line and the foot line under it.
import { polynomialViewsWords as words } from "../../use-color-mode.js";
import { rationalText } from "../rational.js";

// True when the accepted mathematics was read from pages none of which is
// still in the notebook.
function fromEarlierPages(view) {
  const origin = view.mathOrigin;
  if (origin?.kind !== "pages" || !view.mathRevision) return false;
  const active = new Set((view.pages?.entries || []).map((entry) => entry.pageVersionId));
  const passages = origin.passages || [];
  return passages.length > 0 && passages.every((passage) => !active.has(passage.pageVersionId));
}

// The stage's status line, first match winning.
export function statusLine({ view, state, preview, draft }) {
  if (view.guideView?.open) {
    const guide = (view.guides || []).find((g) => g.id === view.guideView.guideId);
    const anchor = guide?.anchor?.mathRevisionId ?? guide?.mathRevisionId ?? null;
    const items = (view.mathDocument?.items || []).map((item) => item.versionId);
    const current = anchor === null || anchor === (view.mathRevision?.id ?? null) || items.includes(anchor);
    return current ? words.status.guide : words.status.earlier;
  }
  if (fromEarlierPages(view)) return words.status.earlierPages;
  if (state.saving) return words.status.saving;
  if (preview) return words.status.preview(rationalText(preview.parameter));
  const origin = view.mathOrigin;
  if (origin?.kind === "ink" && origin.sourceRevisionId && origin.sourceRevisionId !== view.sourceRevision.id) return words.status.writingChanged;
  if (!view.mathDocument && draft.text.trim()) {
    const accepted = view.mathRevision?.acceptedInput ?? view.mathRevision?.expression ?? null;
    if (view.mathRevision && draft.text !== accepted) return words.status.draftEdits;
    if (!view.mathRevision) return words.status.draftReady;
  }
  return words.status.living;
}

export function footLine({ view, preview }) {
  if (preview) return words.foot.preview;
  if (!view.mathRevision) return words.foot.before;
  return words.foot.saved;
}
