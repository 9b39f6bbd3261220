// The state of a dialog's one call at a time: busy while it runs, its
// failure kept for the dialog to show. `run` clears the last failure first.
import { useState } from "react";

export function useBusyCall() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState(null);
  const run = async (work) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
