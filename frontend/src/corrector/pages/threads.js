// How the lines of one exercise hang together: the connector drawn between
// each line and the one above it, and the runs of lines that belong to
// another calculation and come back to the main one later ("a calculation on
// the side").
import { lineStatus } from "./marking.js";

const threadOf = (line) => {
  const thread = line?.mark?.thread;
  return thread === null || thread === undefined ? null : thread;
};

// One entry per line: null for the first, else "solid" (the same thread),
// "dashed" (either line outside a thread, or a proof line), "branch" (the
// lower line takes up again a thread that went wrong) or null (another
// thread begins).
export function connectors(lines) {
  const list = Array.isArray(lines) ? lines : [];
  const faulty = new Set();
  return list.map((line, index) => {
    const thread = threadOf(line);
    let kind = null;
    if (index > 0) {
      const above = list[index - 1];
      const upper = threadOf(above);
      if (thread === null || upper === null || line?.mark?.proof || above?.mark?.proof) kind = "dashed";
      else if (thread === upper) kind = "solid";
      else if (faulty.has(thread)) kind = "branch";
    }
    if (thread !== null && lineStatus(line?.mark) === "wrong") faulty.add(thread);
    return kind;
  });
}

// The runs [from, to] (inclusive line indexes) of lines of another thread
// that the main thread (the first line's that has one) takes up again after.
export function asides(lines) {
  const list = Array.isArray(lines) ? lines : [];
  const main = list.map(threadOf).find((thread) => thread !== null);
  if (main === undefined) return [];
  const runs = [];
  let start = null;
  list.forEach((line, index) => {
    const thread = threadOf(line);
    const other = thread !== null && thread !== main;
    if (other && start === null) start = index;
    // A line outside any thread keeps the run open; the main thread closes it.
    if (thread === main && start !== null) {
      runs.push([start, index - 1]);
      start = null;
    }
  });
  return runs;
}
