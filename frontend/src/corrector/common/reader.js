// Whether this device has a reader for photographs and handwriting: its own
// page-photo keys, or an account signed in whose service reads for it. Asked
// of the service each time a screen that offers them opens (keys set or an
// account entered since then count at once); the last answer is kept so that
// a screen opened again is drawn right away.
import { useEffect, useState } from "react";

import { invoke } from "./shared.js";

let lastKnown = null;

// True when the service said that no reader is set up, false when a reader
// is there or the service could not be asked, and null until the first
// answer of this page: a screen whose first way depends on it waits for that
// answer rather than moving its buttons under the learner's pointer.
export function useReaderMissing() {
  const [missing, setMissing] = useState(lastKnown);
  useEffect(() => {
    let live = true;
    const settle = (value) => {
      lastKnown = value;
      if (live) setMissing(value);
    };
    Promise.resolve()
      .then(() => invoke("provider_status", {}))
      .then(
        (status) => settle(status?.imageRecognitionAvailable === false),
        () => settle(lastKnown ?? false),
      );
    return () => {
      live = false;
    };
  }, []);
  return missing;
}
