// The layers drawn above every screen. Each belongs to a part of the corrector
// of its own (the tools dock, the entry dock and reading bar, the live desk,
// the introduction, the carrying banner and the update sheet); this build
// keeps their places in the drawing order and shows the tools sheet, the
// entry dock, the introduction film, the foot banner (no room on the disk,
// the network line and carrying pages to the account) and the update sheet.
import { useLayoutEffect, useRef } from "react";

import { FootBanner } from "../account/Carry.jsx";
import { IntroLayer } from "../intro/IntroLayer.jsx";
import { EntryDock, EntryListeningBar } from "../lessons/EntryDock.jsx";
import { UpdateSheet } from "./Update.jsx";

// The entry dock stands at the side on a landscape window at least this wide.
const DOCK_SIDE_WIDTH = 900;

export function Overlays({ offline, embedded, updates, carry, setCarry, width = 0, tools = null, started = false, nav = null, noRoom = false, onRoom = null }) {
  const landscape = width >= (globalThis.innerHeight ?? 0);
  return (
    <>
      {tools}
      <EntryDock wide={width >= DOCK_SIDE_WIDTH && landscape} nav={nav} />
      <EntryListeningBar />
      {/* live desk layer */}
      <IntroLayer started={started} embedded={embedded} />
      {!embedded ? (
        <Foot>
          <FootBanner offline={offline} carry={carry} setCarry={setCarry} noRoom={noRoom} onRoom={onRoom} />
        </Foot>
      ) : null}
      {!embedded && updates ? <UpdateSheet updates={updates} /> : null}
    </>
  );
}

// The window's foot, where the banner stands: the shell about it keeps the
// foot's height free at its own foot (`--cx-foot-room`), so that the side
// column, the screen and the sheets that rise from the bottom end above the
// banner instead of under it.
function Foot({ children }) {
  const foot = useRef(null);
  useLayoutEffect(() => {
    const box = foot.current;
    const shell = box?.parentElement;
    if (!box || !shell) return undefined;
    const note = () => shell.style.setProperty("--cx-foot-room", `${Math.ceil(box.getBoundingClientRect().height)}px`);
    note();
    const watch = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(note);
    watch?.observe(box);
    return () => {
      watch?.disconnect();
      shell.style.removeProperty("--cx-foot-room");
    };
  }, []);
  return (
    <div className="cx-foot" ref={foot}>
      {children}
    </div>
  );
}
