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
import { ROOM_AGAIN, roomWanted } from "../../frame/room.js";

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

// Writes `lines` on the page `id`, or on a new page when `id` is none
// (its notebook made first: see writeFirst), with the practice and lesson
// that go with it. `keep(id)` is told the new page's notebook as soon as it
// is made (null once it is taken away again). Answers {id, answer,
// reference}; throws the write's failure.
async function writeLines(id, lines, { practice, lesson, notationKey, revision, keep = () => {} }) {
  const payload = { lines };
  const reference = practiceReference(practice);
  if (reference) payload.practice = reference;
  if (lesson) payload.lesson = lesson;
  let made = id;
  const answer = id
    ? await writePage(id, payload, revision)
    : await writeFirst(
        async () =>
          (
            await invoke("create_notebook", {
              commandId: globalThis.crypto.randomUUID(),
              title: `Teclado ${new Date().toISOString()}`,
              notation: notationKey,
            })
          ).notebook.id,
        (fresh) => writePage(fresh, payload, revision),
        (fresh) => invoke("delete_page", { notebookId: fresh }),
        (fresh) => {
          made = fresh;
          keep(fresh);
        },
      );
  return { id: made, answer, reference };
}

// The lines of pages whose screens went while the disk had no room for
// them: each waits here, by its page (a new page under a key of its own),
// and is written once the store writes again; the page list then shows it.
// A later wait for the same page takes the place of the earlier one.
const waiting = new Map();

async function writeWaiting() {
  for (const [key, left] of [...waiting]) {
    if (waiting.get(key) !== left) continue;
    try {
      const { id, reference } = await writeLines(left.id, left.lines, { ...left, revision: { current: null } });
      if (reference) recordPracticePage(id, reference);
      if (waiting.get(key) === left) waiting.delete(key);
      pageList.reload();
    } catch (failure) {
      // Refused for want of room again: it waits for the next time there
      // is room. Any other refusal (the page went) ends its wait.
      if (failure?.code !== "storage_unwritable" && waiting.get(key) === left) waiting.delete(key);
    }
  }
  if (waiting.size === 0) window.removeEventListener(ROOM_AGAIN, roomAgain);
}

let sending = Promise.resolve();
function roomAgain() {
  sending = sending.then(writeWaiting);
  return sending;
}

// `left`: {id, lines, practice, lesson, notationKey}. Where the store
// already writes again, it is written at once.
function waitForRoom(key, left) {
  waiting.set(key, left);
  window.addEventListener(ROOM_AGAIN, roomAgain);
  if (!roomWanted()) roomAgain();
}

// options: notebookId (the page, or none for a new one), initial (its marking
// when it was just read, so that it is not read again), notation, place()
// (the practice and lesson that go with every write, read when writing),
// onCreated(id) (the page got its notebook) and onDeleted() (no row is left
// and the page went).
export function usePageWriter({ notebookId: first, initial = null, notation, place, onCreated, onDeleted }) {
  const [notebookId, setNotebookId] = useState(first ?? null);
  const [marking, setMarking] = useState(initial);
  // A page whose lines wait for room shows them, and its next write keeps them.
  const [rows, setRows] = useState(() => waiting.get(first)?.lines ?? (initial ? rowsOf(initial) : []));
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
          setRows(waiting.get(first)?.lines ?? rowsOf(answer));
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
  // The lines the store last refused for want of room, until a write is
  // kept, with the practice, lesson and notation they were written with;
  // and the last write, settled.
  const refused = useRef(null);
  const placed = useRef({});
  const last = useRef(Promise.resolve());
  const notationKey = notation?.key;

  // Lines refused for want of room are not lost with the screen: they wait
  // for room by themselves once it goes (after the write in hand, if any).
  useEffect(
    () => () => {
      last.current.then(() => {
        const left = refused.current;
        if (!left) return;
        refused.current = null;
        waitForRoom(idRef.current ?? globalThis.crypto.randomUUID(), { ...left, id: idRef.current });
      });
    },
    [],
  );

  // Writes the whole page with these rows, creating the page's notebook
  // first when there is none, or deletes the page when no row is left; the
  // surface then starts empty. Answers {id, rows}; throws when it could not.
  const writeRowsNow = useCallback(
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
      placed.current = { practice, lesson, notationKey };
      const written = await writeLines(id, lines, {
        practice,
        lesson,
        notationKey,
        revision,
        // Kept at once: a failed first write whose notebook stays must not
        // leave a second empty notebook behind when the learner tries again.
        keep: (made) => {
          id = made;
          idRef.current = made;
          setNotebookId(made);
        },
      });
      const { answer, reference } = written;
      // The page's lines that waited for room are in this write.
      waiting.delete(id);
      const kept = rowsOf(answer).length > 0 ? rowsOf(answer) : lines;
      setMarking(answer);
      setRows(kept);
      if (reference) recordPracticePage(id, reference);
      pageList.reload();
      if (created) hooks.current.onCreated?.(id);
      return { id, rows: kept };
    },
    [notationKey],
  );

  // As writeRowsNow, noting whether the store refused the lines for want
  // of room.
  const writeRows = useCallback(
    (lines) => {
      const run = writeRowsNow(lines);
      last.current = run.then(
        () => {
          refused.current = null;
        },
        (failure) => {
          refused.current = lines.length > 0 && failure?.code === "storage_unwritable" && roomWanted() ? { lines, ...placed.current } : null;
        },
      );
      return run;
    },
    [writeRowsNow],
  );

  return { notebookId, marking, rows, loaded, writeRows, setMarking };
}
