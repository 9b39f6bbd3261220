// The notebook interface. Its screens come with their own parts; until then it
// shows the empty application frame and, holding no unsaved work, completes a
// close request at once.
import { useEffect } from "react";

import "./notebook.css";
import { EmptyFrame } from "./App.jsx";
import { invokeCommand, listenCloseRequested } from "../frame/client.js";

export function NotebookApp() {
  useEffect(() => {
    let stop = null;
    let gone = false;
    listenCloseRequested(() => {
      invokeCommand("finish_close").catch(() => {});
    }).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      () => {},
    );
    return () => {
      gone = true;
      if (stop) stop();
    };
  }, []);
  return <EmptyFrame />;
}

export { MathText } from "../components/MathText.jsx";
export default NotebookApp;
