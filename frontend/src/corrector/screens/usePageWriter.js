// A written page as a writing surface holds it: its notebook (none until the
// first row is kept), its marking and its rows, and the one way to change
// them, writing the whole page again. The keyboard screen, the lined sheet
// and the page pane of a written page share it.
import { useCallback, useEffect, useRef, useState } from "react";

import { recordPracticePage } from "../practice/handoff.js";
import { practiceReference } from "../practice/table.js";
import { invoke, pageList } from "../common/shared.js";
import { rowsOf } from "../pages/write.js";
import { tabSignal } from "../common/tab.js";

// "write_page" in its envelope, against the revision read after the page's
// previous write when there is one, else one read now; a revision conflict
// (the page changed elsewhere since) is tried once more with a fresh one.
export async function writePage(notebookId, payload, revision, call = invoke, uuid = () => globalThis.crypto.randomUUID()) {
  const commandId = uuid();
  const read = (id) => call("open_notebook", { notebookId: id }).then((view) => view.notebook.revision);
  const known = revision.current?.notebookId === notebookId ? revision.current.expected : null;
  revision.current = null;
  let expected = known ? await known : null;
  if (typeof expected !== "number") expected = await read(notebookId);
  const send = (expectedRevision) => call("write_page", { commandId, notebookId, expectedRevision, payload });
  let answer;
  try {
    answer = await send(expected);
  } catch (error) {
    if (error?.code !== "revision_conflict") throw error;
    answer = await send(await read(notebookId));
  }
  // A failed read only means the next write reads again.
  revision.current = { notebookId, expected: read(notebookId).catch(() => null) };
  return answer;
}

// A new page's first write: `create()` makes its notebook and answers the
// id, `write(id)` writes the rows. A first write that fails takes the
// notebook away again (`remove(id)`), so that a refused first line (a full
// disk) leaves no empty page behind and the next try makes one anew; where
// it cannot be taken away, the next try writes into it. `keep(id)` is told
// at once which notebook the page has (null once it is taken away). Answers
// the write's answer; throws its failure.
export async function writeFirst(create, write, remove, keep) {
  const id = await create();
  keep(id);
  try {
    return await write(id);
  } catch (failure) {
    try {
      await remove(id);
      keep(null);
    } catch {
      // Kept: the next try writes into it rather than make another.
    }
    throw failure;
  }
}

// options: notebookId (the page, or none for a new one), initial (its marking
// when it was just read, so that it is not read again), notation, place()
// (the practice and lesson that go with every write, read when writing),
// onCreated(id) (the page got its notebook) and onDeleted() (no row is left
// and the page went).
export function usePageWriter({ notebookId: first, initial = null, notation, place, onCreated, onDeleted }) {
  const [notebookId, setNotebookId] = useState(first ?? null);
  const [marking, setMarking] = useState(initial);
  const [rows, setRows] = useState(() => (initial ? rowsOf(initial) : []));
  // The sheet is laid out once, from the page as it was first read.
  const [loaded, setLoaded] = useState(!first || Boolean(initial));
  const given = useRef(initial);

  useEffect(() => {
    if (!first) return undefined;
    if (given.current) {
      given.current = null;
      return undefined;
    }
    let live = true;
    invoke("read_page_marking", { notebookId: first }).then(
      (answer) => {
        if (!live) return;
        if (answer) {
          setMarking(answer);
          setRows(rowsOf(answer));
        }
        setLoaded(true);
      },
      // A page that cannot be read starts empty.
      () => live && setLoaded(true),
    );
    return () => {
      live = false;
    };
  }, [first]);

  // A page in a tab of the live desk tells the room each time its lines change.
  useEffect(() => {
    if (marking) tabSignal("changed");
  }, [marking]);

  // The page's id as the latest write left it: writes that follow one
  // another read it before the screen has drawn again.
  const idRef = useRef(notebookId);
  // The revision the next write of the page expects, read as soon as the
  // last write was answered, while its marking is drawn and the next line
  // is written, so that keeping a line waits for one round trip, not two.
  const revision = useRef(null);
  const hooks = useRef({ place, onCreated, onDeleted });
  hooks.current = { place, onCreated, onDeleted };

  // Writes the whole page with these rows, creating the page's notebook
  // first when there is none, or deletes the page when no row is left; the
  // surface then starts empty. Answers {id, rows}; throws when it could not.
  const writeRows = useCallback(
    async (lines) => {
      let id = idRef.current;
      const { practice, lesson } = hooks.current.place?.() ?? {};
      if (lines.length === 0) {
        if (!id) return { id: null, rows: [] };
        await invoke("delete_page", { notebookId: id });
        pageList.remove(id);
        idRef.current = null;
        setNotebookId(null);
        setMarking(null);
        setRows([]);
        hooks.current.onDeleted?.();
        return { id: null, rows: [] };
      }
      const created = !id;
      const payload = { lines };
      const reference = practiceReference(practice);
      if (reference) payload.practice = reference;
      if (lesson) payload.lesson = lesson;
      const answer = created
        ? await writeFirst(
            async () =>
              (
                await invoke("create_notebook", {
                  commandId: globalThis.crypto.randomUUID(),
                  title: `Teclado ${new Date().toISOString()}`,
                  notation: notation.key,
                })
              ).notebook.id,
            (made) => writePage(made, payload, revision),
            (made) => invoke("delete_page", { notebookId: made }),
            // Kept at once: a failed first write whose notebook stays must
            // not leave a second empty notebook behind when the learner
            // tries again.
            (made) => {
              id = made;
              idRef.current = made;
              setNotebookId(made);
            },
          )
        : await writePage(id, payload, revision);
      const kept = rowsOf(answer).length > 0 ? rowsOf(answer) : lines;
      setMarking(answer);
      setRows(kept);
      if (reference) recordPracticePage(id, reference);
      pageList.reload();
      if (created) hooks.current.onCreated?.(id);
      return { id, rows: kept };
    },
    [notation],
  );

  return { notebookId, marking, rows, loaded, writeRows, setMarking };
}
