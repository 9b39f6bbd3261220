// Hearing the native side's progress events for as long as a screen wants
// them, as an effect's clean-up expects: the function answered ends the
// subscription, the handler hears nothing after it, and a subscription that
// arrives only after it is ended at once.
import { listenProgress } from "./client.js";

export function followProgress(handler) {
  let live = true;
  let stop = null;
  listenProgress((payload) => {
    if (live) handler(payload);
  }).then(
    (unlisten) => (live ? (stop = unlisten) : unlisten?.()),
    () => {},
  );
  return () => {
    live = false;
    stop?.();
  };
}
