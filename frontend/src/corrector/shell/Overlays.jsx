// The layers drawn above every screen. Each belongs to a part of the corrector
// of its own (the tools dock, the entry dock and reading bar, the live desk,
// the introduction, the carrying banner and the update sheet); this build
// keeps their places in the drawing order and shows the tools sheet, the
// entry dock, the network line of the foot banner and the update sheet.
import { EntryDock } from "../lessons/EntryDock.jsx";
import { words } from "../strings.js";
import { UpdateSheet } from "./Update.jsx";

// The entry dock stands at the side on a landscape window at least this wide.
const DOCK_SIDE_WIDTH = 900;

export function Overlays({ offline, embedded, updates, width = 0, tools = null }) {
  const landscape = width >= (globalThis.innerHeight ?? 0);
  return (
    <>
      {tools}
      <EntryDock wide={width >= DOCK_SIDE_WIDTH && landscape} />
      {/* reading bar */}
      {/* live desk layer */}
      {/* introduction */}
      {!embedded && offline ? (
        <div className="cx-foot-banner" role="status">
          {words.shellWords.offline}
        </div>
      ) : null}
      {!embedded && updates ? <UpdateSheet updates={updates} /> : null}
    </>
  );
}
