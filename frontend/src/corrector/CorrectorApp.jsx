// The page corrector. Its screens come with their own parts; until then it
// shows its empty frame.
import "./corrector.css";

import { useState } from "react";

import { deviceClassOf, setDeviceClass } from "./strings.js";

// The device class is set once, from the platform the chooser settled on and
// the window's width, before any text that depends on it is shown.
export function CorrectorApp({ platform }) {
  useState(() => {
    setDeviceClass(deviceClassOf(platform, globalThis.window?.innerWidth ?? 0));
    return true;
  });
  return <div className="app corrector" />;
}

export default CorrectorApp;
