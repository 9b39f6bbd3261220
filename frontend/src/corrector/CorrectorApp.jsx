// The page corrector: the device class first, then the shell that draws every
// screen.
import "./corrector.css";

import { useState } from "react";

import { CorrectorShell } from "./shell/CorrectorShell.jsx";
import { deviceClassOf, setDeviceClass } from "./strings.js";

// The device class is set once, from the platform the chooser settled on and
// the window's width, before any text that depends on it is shown.
export function CorrectorApp({ platform }) {
  useState(() => {
    setDeviceClass(deviceClassOf(platform, globalThis.window?.innerWidth ?? 0));
    return true;
  });
  return <CorrectorShell />;
}

export default CorrectorApp;
