// A sheet's lines from a photographed notebook page: the commands in their
// order against a recorded client, the lines chosen from the reading, the
// lines the sheet already holds left out, the page made for the reading
// removed whatever happens, and the sentence for each way it can fail.
import { describe, expect, it } from "vitest";

import { chosenTexts, freshLines, photoTrouble, readPhotoLines } from "../src/corrector/pages/sheetPhoto.js";
import { photoNote } from "../src/corrector/screens/AnswerModes.jsx";
import { assembleWords } from "../src/corrector/strings.js";

const image = { bytes: new Uint8Array([1, 2, 3, 4]), mime: "image/jpeg", name: "caderno.jpg", width: 4, height: 1, redrawn: true };

// A client that answers as the service does, the reading's attempts given in
// order by `attempts`; every command is recorded.
function recorded({ attempts = [{ id: "a1", status: "complete" }], extract = null, reading = { text: "2x+3=7\n2x=4", lines: [{ text: "2x+3=7" }] }, chosen = { exercises: [{ label: "", lines: [{ text: "2x+3=7" }, { text: "2x=4" }] }] } } = {}) {
  const sent = [];
  const queue = attempts.slice();
  const answer = (name, args) => {
    switch (name) {
      case "create_notebook":
        return { notebook: { id: "n1" } };
      case "begin_page_import":
        return { publicationToken: "t" };
      case "open_notebook":
        return { notebook: { revision: 3 }, pages: { entries: [{ pageVersionId: "v1" }] } };
      case "list_page_extractions":
        if (args.extractionId) return { ...reading, id: args.extractionId };
        return { attempts: [queue.length > 1 ? queue.shift() : queue[0]] };
      case "choose_lines":
        return chosen;
      default:
        return {};
    }
  };
  const client = {
    notation: "pt",
    uuid: (() => {
      let n = 0;
      return () => `u${(n += 1)}`;
    })(),
    wait: async () => {},
    async invoke(name, args) {
      sent.push([name, args]);
      return answer(name, args);
    },
    async command(name, notebookId, payload) {
      sent.push([name, { notebookId, payload }]);
      if (name === "extract_pages" && extract) throw extract;
      return {};
    },
  };
  return { client, sent, names: () => sent.map(([name]) => name) };
}

const prepare = async () => image;

describe("reading a photographed notebook page into a sheet's lines", () => {
  it("imports the picture, reads it, chooses its lines and removes the page made for it", async () => {
    const { client, sent, names } = recorded({ attempts: [{ id: "a1", status: "queued" }, { id: "a1", status: "pending" }, { id: "a1", status: "complete" }] });
    const shares = [];
    const lines = await readPhotoLines(client, {}, { prepare, progress: (share) => shares.push(share) });
    expect(lines).toEqual(["2x+3=7", "2x=4"]);
    expect(names()).toEqual([
      "create_notebook",
      "begin_page_import",
      "write_page_import_chunk",
      "finish_page_import",
      "open_notebook",
      "extract_pages",
      "list_page_extractions",
      "list_page_extractions",
      "list_page_extractions",
      "list_page_extractions",
      "choose_lines",
      "delete_page",
    ]);
    // The reading is asked for whole, and handed to the choice as it came.
    expect(sent.find(([name, args]) => name === "list_page_extractions" && args.extractionId)[1]).toEqual({ notebookId: "n1", pageVersionId: "v1", extractionId: "a1" });
    expect(sent.find(([name]) => name === "choose_lines")[1]).toEqual({ reading: { text: "2x+3=7\n2x=4", lines: [{ text: "2x+3=7" }] } });
    expect(sent.at(-1)).toEqual(["delete_page", { notebookId: "n1" }]);
    expect(shares.at(-1)).toBe(1);
    expect(shares.every((share, at) => at === 0 || share >= shares[at - 1])).toBe(true);
  });

  it("answers no lines for an empty page and fails with the code of a failed reading, removing the page either way", async () => {
    const empty = recorded({ attempts: [{ id: "a1", status: "empty" }] });
    expect(await readPhotoLines(empty.client, {}, { prepare })).toEqual([]);
    expect(empty.names().at(-1)).toBe("delete_page");

    const refused = recorded({ attempts: [{ id: "a1", status: "failed", error: { code: "page_unreadable" } }] });
    await expect(readPhotoLines(refused.client, {}, { prepare })).rejects.toMatchObject({ code: "page_unreadable" });
    expect(refused.names().at(-1)).toBe("delete_page");

    // Without the page reader set up, asking for the reading is refused.
    // A chunk the store refuses: the notebook made for it goes too.
    const broken = recorded();
    const invoke = broken.client.invoke;
    broken.client.invoke = async (name, args) => {
      if (name === "write_page_import_chunk") {
        broken.sent.push([name, args]);
        throw { code: "storage_unavailable", message: "" };
      }
      return invoke(name, args);
    };
    await expect(readPhotoLines(broken.client, {}, { prepare })).rejects.toMatchObject({ code: "storage_unavailable" });
    expect(broken.sent.at(-1)).toEqual(["delete_page", { notebookId: "n1" }]);

    const missing = recorded({ extract: { code: "image_recognition_unavailable", message: "" } });
    await expect(readPhotoLines(missing.client, {}, { prepare })).rejects.toMatchObject({ code: "image_recognition_unavailable" });
    expect(missing.names()).not.toContain("choose_lines");
    expect(missing.names().at(-1)).toBe("delete_page");
  });

  it("takes the chosen lines of every exercise in order and leaves out what the sheet holds", () => {
    expect(chosenTexts({ exercises: [{ lines: [{ text: " x+1=2 " }, { text: "" }] }, { lines: [{ text: "x=1" }] }] })).toEqual(["x+1=2", "x=1"]);
    expect(chosenTexts(null)).toEqual([]);
    // The given line copied at the top (spelled another way), a line kept
    // before and a line read twice are left out.
    expect(freshLines(["2x + 3 = 7", "2x=4", "x=2", "x = 2"], ["2x+3=7", "2x=4"])).toEqual(["x=2"]);
    expect(freshLines(["5x − 3 = 2x + 9"], ["5x-3=2x+9"])).toEqual([]);
  });

  it("says why a photograph gave no lines, in both languages", () => {
    expect(["image_recognition_unavailable", "page_unreadable", "image_invalid", "network_error", undefined].map(photoTrouble)).toEqual(["missing", "refused", "unopenable", "failed", "failed"]);
    for (const locale of ["pt-BR", "en"]) {
      const all = assembleWords(locale);
      const sw = all.sheetAnswerWords;
      const device = all.copyWords.device;
      const note = (outcome) => photoNote(outcome, sw, device);
      const notes = [note({ kind: "read", count: 1 }), note({ kind: "read", count: 3 }), note({ kind: "read", count: 0 }), note({ kind: "failed", code: "image_recognition_unavailable" }), note({ kind: "failed", code: "page_unreadable" }), note({ kind: "failed", code: "x" })];
      expect(new Set(notes).size).toBe(notes.length);
      expect(notes[1]).toContain("3");
      expect(notes[3]).toBe(sw.photoMissing(device));
    }
  });
});
