// The layers drawn above every screen. Each belongs to a part of the corrector
// of its own (the tools dock, the entry dock and reading bar, the live desk,
// the introduction, the carrying banner and the update sheet); this build
// keeps their places in the drawing order and shows the tools sheet, the
// entry dock, the introduction film, the foot banner (no room on the disk,
// the network line and carrying pages to the account) and the update sheet.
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
      {!embedded ? <FootBanner offline={offline} carry={carry} setCarry={setCarry} noRoom={noRoom} onRoom={onRoom} /> : null}
      {!embedded && updates ? <UpdateSheet updates={updates} /> : null}
    </>
  );
}
