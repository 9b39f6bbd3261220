// The desktop shell loads the page again when the page's own process ended,
// marking the address with what happened: "crashed" (a fault of the page's
// process) or "memory" (the system ended it for its memory). The mark is
// read once and taken off the address, so that a later reload says nothing.
export const RECOVERED_KEY = "recovered";

let taken;

// The mark of this page load (the same answer on every call).
export function takeRecovery(location = globalThis.location, history = globalThis.history) {
  if (taken === undefined) taken = readRecovery(location, history);
  return taken;
}

function readRecovery(location, history) {
  if (!location?.search) return null;
  const query = new URLSearchParams(location.search);
  const reason = query.get(RECOVERED_KEY);
  if (reason === null) return null;
  query.delete(RECOVERED_KEY);
  const rest = query.toString();
  try {
    history?.replaceState?.(history.state, "", `${location.pathname}${rest ? `?${rest}` : ""}${location.hash || ""}`);
  } catch {
    // The address keeps its mark; the notice is shown all the same.
  }
  return reason === "memory" ? "memory" : "crashed";
}
