// The layers drawn above every screen. Each belongs to a part of the corrector
// of its own (the tools dock, the entry dock and reading bar, the live desk,
// the introduction, the carrying banner and the update sheet); this build
// keeps their places in the drawing order and shows the tools sheet, the
// network line of the foot banner and the update sheet.
import { words } from "../strings.js";
import { UpdateSheet } from "./Update.jsx";

export function Overlays({ offline, embedded, updates, tools = null }) {
  return (
    <>
      {tools}
      {/* entry dock and reading bar */}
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
