// The test page of the notebook controller's drafts: the controller the
// notebook interface runs, over the page's own command client (the loopback
// test bridge), with the shell's alert and notice lines. The test drives it
// through `window.notebooks`; `window.readingPage` adds a page with a typed
// reading to a notebook, as the capture dialog and the reading editor do.
import "../../src/base.css";
import "../../src/notebook/notebook.css";

import { useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";

import { errorText } from "../../src/errors.js";
import { invokeCommand, listenProgress } from "../../src/frame/client.js";
import { notationOf } from "../../src/frame/locale.js";
import { NotebookController } from "../../src/notebook/controller.js";
import { base64Of, sha256Hex } from "../../src/notebook/pageSource.js";
import { notebookAppWords } from "../../src/use-color-mode.js";

const notebooks = new NotebookController({ invoke: invokeCommand, listenProgress, words: notebookAppWords });
globalThis.notebooks = notebooks;
globalThis.begin = async () => (await notebooks.create("Drafts from pages", notationOf())).notebook.id;

// A small white page with a line of writing, as a JPEG.
async function photograph() {
  const canvas = document.createElement("canvas");
  canvas.width = 600;
  canvas.height = 800;
  const g = canvas.getContext("2d");
  g.fillStyle = "#fff";
  g.fillRect(0, 0, canvas.width, canvas.height);
  g.fillStyle = "#000";
  g.font = "48px serif";
  g.fillText("x + 1 = 3", 40, 120);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.9));
  return new Uint8Array(await blob.arrayBuffer());
}

// Adds a page whose reading is `text`; answers the page as the view lists it.
globalThis.readingPage = async (notebookId, text) => {
  const bytes = await photograph();
  const importId = globalThis.crypto.randomUUID();
  const sha256 = await sha256Hex(bytes);
  const begun = await invokeCommand("begin_page_import", { notebookId, importId, name: "page.jpg", mime: "image/jpeg", origin: "upload", byteLength: bytes.length, sha256 });
  await invokeCommand("write_page_import_chunk", { notebookId, importId, offset: 0, sha256, bytes: base64Of(bytes) });
  await notebooks.mutateFor(notebookId, "finish_page_import", { importId, publicationToken: begun.publicationToken });
  const entry = notebooks.view(notebookId).pages.entries[0];
  await notebooks.mutateFor(notebookId, "save_page_reading", { pageVersionId: entry.pageVersionId, baseReadingId: null, text });
  await notebooks.refresh(notebookId);
  return notebooks.view(notebookId).pages.entries[0];
};

function DraftsPage() {
  const state = useSyncExternalStore(notebooks.subscribe, notebooks.getState);
  return (
    <main>
      {state.error ? <p role="alert">{errorText(state.error)}</p> : null}
      {state.notice ? <p role="status">{state.notice}</p> : null}
    </main>
  );
}

notebooks.start();
createRoot(document.getElementById("root")).render(<DraftsPage />);
