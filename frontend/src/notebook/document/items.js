// How the document's screens name an item version, and the saved view line
// of an item (its lens, its working draft, its scroll position).

export const refOf = (item) => (item ? { itemId: item.itemId, versionId: item.versionId } : null);

// The saved view line of an item: what is waiting to be saved over what the
// view carries.
export function itemLine(controller, part, itemId) {
  const stored = part?.viewState?.items?.[itemId] || (part?.selectedItemId === itemId ? part?.itemView : null) || {};
  return { ...stored, ...(controller.pendingView?.("working", itemId) || {}) };
}
