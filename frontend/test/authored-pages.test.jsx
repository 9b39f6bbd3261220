// @vitest-environment happy-dom
// The authored explorations on a page whose storage keeps the archive but
// refuses the journal: a conjecture kept in Discover and an investigation
// saved from the polynomial both stay for this session, and say so.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";

import { AuthoredExploration } from "../src/notebook/authored/Authored.jsx";
import { NOTES_KEY } from "../src/notebook/authored/state.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
});

// A storage that writes everything but the journal's entries.
function journalRefused() {
  const map = new Map();
  return {
    map,
    getItem: (key) => (map.has(key) ? map.get(key) : null),
    setItem: (key, value) => {
      if (key === NOTES_KEY) throw new Error("QuotaExceededError");
      map.set(key, String(value));
    },
  };
}

const button = (name) => [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === name) ?? null;
const click = async (element) => act(async () => element.click());

describe("an authored exploration whose journal the storage refuses", () => {
  it("keeps a conjecture and a saved investigation for this session only, and says so", async () => {
    const storage = journalRefused();
    host = document.createElement("div");
    document.body.append(host);
    root = createRoot(host);
    await act(async () => root.render(<AuthoredExploration initialPage="discover" storage={storage} onExitExploration={() => {}} />));

    await click(button("Keep this conjecture"));
    expect(host.textContent).toContain("Added for this session. Export the journal to preserve it.");
    expect(host.textContent).not.toContain("Conjecture added to your journal.");

    await click(button("Polynomial"));
    await click(button("Save to journal"));
    const dialogSave = [...document.querySelectorAll("[role=dialog] button")].find((b) => b.textContent.trim() === "Save to journal");
    await click(dialogSave);
    expect(host.textContent).toContain("Added for this session. Export the journal to preserve it.");
    expect(host.textContent).not.toContain("Saved in your journal.");

    // The entries stay in the journal for this session; the archive was saved.
    await click(button("Journal"));
    expect(host.textContent).toContain("Every square grows by an odd number");
    expect(storage.map.has(NOTES_KEY)).toBe(false);
    expect(JSON.parse(storage.map.get("lumaro-authored-v2")).version).toBe(2);
  });
});
