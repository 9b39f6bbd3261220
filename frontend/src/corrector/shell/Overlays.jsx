// The layers drawn above every screen. Each belongs to a part of the corrector
// of its own (the tools dock, the entry dock and reading bar, the live desk,
// the introduction, the carrying banner and the update sheet); this build
// keeps their places in the drawing order and shows the foot banner (the
// network line and carrying pages to the account) and the update sheet.
import { FootBanner } from "../account/Carry.jsx";
import { UpdateSheet } from "./Update.jsx";

export function Overlays({ offline, embedded, updates, carry, setCarry }) {
  return (
    <>
      {/* tools dock */}
      {/* entry dock and reading bar */}
      {/* live desk layer */}
      {/* introduction */}
      {!embedded ? <FootBanner offline={offline} carry={carry} setCarry={setCarry} /> : null}
      {!embedded && updates ? <UpdateSheet updates={updates} /> : null}
    </>
  );
}
