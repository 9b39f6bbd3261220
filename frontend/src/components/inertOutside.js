// A layer drawn over the whole window (a modal sheet or card) keeps the
// keyboard to itself: while it is open, everything of the document beside
// it and beside each of its ancestors is inert, so that Tab never leaves it
// for a control the layer hides; so is what comes beside them while it is
// open (a part of the screen drawn once its reading came). What was inert
// already stays so after.
import { useLayoutEffect } from "react";

// `open`: whether the layer in `ref` is drawn (a layer its owner draws only
// at times).
export function useInertOutside(ref, open = true) {
  useLayoutEffect(() => {
    const layer = ref.current;
    if (!open || !layer) return undefined;
    const made = new Set();
    const holders = [];
    const still = (node, beside) => {
      if (beside === node || beside.inert || beside.matches("script, style, link")) return;
      beside.inert = true;
      made.add(beside);
    };
    for (let node = layer; node.parentElement && node !== document.body; node = node.parentElement) {
      holders.push([node.parentElement, node]);
      for (const beside of node.parentElement.children) still(node, beside);
    }
    const watch = typeof MutationObserver === "undefined" ? null : new MutationObserver((records) => {
      for (const record of records) {
        const kept = holders.find(([holder]) => holder === record.target)?.[1];
        for (const added of record.addedNodes) if (kept && added instanceof Element) still(kept, added);
      }
    });
    for (const [holder] of holders) watch?.observe(holder, { childList: true });
    return () => {
      watch?.disconnect();
      for (const element of made) element.inert = false;
    };
  }, [ref, open]);
}
