// Writing a page by keyboard: the keys as they edit the line being written,
// with the function names of the notation as single signs, and the lines
// sent for the live mark.
import { describe, expect, it } from "vitest";

import { notationFor } from "../src/frame/notation.js";
import { ANGLE_SLIPS, TRIG_SLIPS, keySets, signBar, withBarSigns } from "../src/corrector/screens/keys.js";
import { LIVE_NOTES, applyKey, applyKeyRecord, functionNameAtEnd, inputKeys, liveNote, pendingName, previewLines, rowsOf, writesKey } from "../src/corrector/pages/write.js";
import { lineStatus } from "../src/corrector/pages/marking.js";
import { toLatex } from "../src/corrector/notation.js";
import { writeFirst, writePage } from "../src/corrector/screens/usePageWriter.js";
import ptWords from "../src/corrector/words/screens-pt-BR.js";
import enWords from "../src/corrector/words/screens-en.js";

const pt = notationFor("pt");
const en = notationFor("en");
const typed = (keys, notation) => keys.reduce((text, key) => applyKey(text, key, notation), "");

describe("the keys", () => {
  it.each([
    ["a times sign", ["2", "*", "x"], pt, "2·x"],
    ["the decimal comma where the notation has one", ["1", ".", "5"], pt, "1,5"],
    ["the decimal point where it has none", ["1", ".", "5"], en, "1.5"],
    ["an erased digit", ["1", "2", "⌫"], pt, "1"],
    ["a function name erased whole", ["2", "s", "e", "n", "⌫"], pt, "2"],
    ["the longest name erased whole", ["a", "r", "c", "s", "e", "n", "⌫"], pt, ""],
    ["the name of the notation, not another's", ["s", "i", "n", "⌫"], pt, "si"],
    ["the same letters in English", ["s", "i", "n", "⌫"], en, ""],
    ["a name cut short erased by letter", ["c", "o", "s", "e", "⌫"], pt, "cos"],
    ["a key of several letters ignored", ["2", "Shift"], pt, "2"],
    ["an or set apart, as the checker takes the alternatives apart", [..."x=5∨x=-5"], pt, "x=5 ∨ x=-5"],
    ["an or typed between blanks, with no blank doubled", [..."x = 5 ∨ x = -5"], pt, "x = 5 ∨ x = -5"],
    ["an or erased whole", [..."x=5∨", "⌫"], pt, "x=5"],
    ["an or typed after a blank, erased whole", [..."x = 5 ∨ ", "⌫"], pt, "x = 5"],
  ])("%s", (_, keys, notation, text) => {
    expect(typed(keys, notation)).toBe(text);
  });

  // Letters typed one by one: a run that spells a name of the notation becomes
  // that name as one sign, set apart from the letters around it, so that the
  // line reads as the function it names.
  it.each([
    ["a name then its argument", "senx", pt, "sen x", "\\operatorname{sen}x"],
    ["a letter before a name", "xsenx", pt, "x sen x", "x\\operatorname{sen}x"],
    ["a longer name through a shorter one", "cosecx", pt, "cosec x", "\\operatorname{cosec}x"],
    ["the shorter name when the longer stops", "cosx", pt, "cos x", "\\cos x"],
    ["a name inside a longer one", "arcsenx", pt, "arcsen x", "\\operatorname{arcsen}x"],
    ["English names in English", "2sinx", en, "2sin x", null],
    ["not the names of another notation", "senx", en, "senx", null],
    ["letters that spell no name", "abc", pt, "abc", null],
    ["the common multiple of the notation", "mmc(4,6)", pt, "mmc(4,6)", "\\operatorname{mmc}(4 ,\\; 6)"],
  ])("%s", (_, keys, notation, text, latex) => {
    expect(typed([...keys], notation)).toBe(text);
    if (latex) expect(toLatex(text, notation)).toBe(latex);
  });

  it("erases a name set apart with the blank before it", () => {
    expect(typed([..."xsen", "⌫"], pt)).toBe("x");
    expect(typed([..."senx", "⌫"], pt)).toBe("sen ");
    expect(typed([..."senx", "⌫", "⌫", "⌫"], pt)).toBe("");
  });

  it.each([
    ["the start of a name", "2se", pt, "se"],
    ["one letter is a letter", "2s", pt, ""],
    ["a whole name is no longer pending", "2sen", pt, ""],
    ["letters after others", "xarc", pt, "arc"],
    ["letters that start no name", "2xy", pt, ""],
  ])("shows %s as one sign while it is typed", (_, text, notation, pending) => {
    expect(pendingName(text, notation)).toBe(pending);
  });

  it("finds no name in a line without one", () => {
    expect(functionNameAtEnd("2x + 3", pt)).toBe("");
    expect(functionNameAtEnd("", null)).toBe("");
  });
});

describe("the physical keys and the text that reach the line", () => {
  const key = (name, held = {}) => ({ key: name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, isComposing: false, keyCode: 0, ...held });
  it.each([
    ["a plain sign", key("7"), true],
    ["a shifted sign", key("+", { shiftKey: true }), true],
    ["a symbol with Alt, as Option keys bring it", key("≤", { altKey: true }), true],
    ["a symbol with Ctrl and Alt, as AltGr arrives on some systems", key("[", { ctrlKey: true, altKey: true }), true],
    ["AltGr that arrives as its own modifier", key("±"), true],
    ["a shortcut with Ctrl", key("z", { ctrlKey: true }), false],
    ["a shortcut with the command key", key("c", { metaKey: true }), false],
    ["a plain letter under Alt", key("x", { altKey: true }), false],
    ["a plain digit under Ctrl and Alt", key("2", { ctrlKey: true, altKey: true }), false],
    ["Alt with the left arrow, the way back", key("ArrowLeft", { altKey: true }), false],
    ["the erase key", key("Backspace"), true],
    ["the erase key with Ctrl", key("Backspace", { ctrlKey: true }), false],
    ["the next-line key", key("Enter"), true],
    ["the next-line key with Alt", key("Enter", { altKey: true }), false],
    ["a dead key", key("Dead"), false],
    ["a key an input method is composing with", key("a", { isComposing: true }), false],
    ["a key an input method took", key("Process", { keyCode: 229 }), false],
    ["a dead key sent as the key U+0000", key("\u0000"), false],
    ["another control character as a key", key("\u001b"), false],
    ["a C1 control as a key", key("\u009b"), false],
  ])("%s", (_, event, writes) => {
    expect(writesKey(event)).toBe(writes);
  });

  it.each([
    ["inserted text, sign by sign", "insertText", "±1", ["±", "1"]],
    ["a composition still being made", "insertCompositionText", "´", "compose"],
    ["a composition committed, which its end brings", "insertFromComposition", "±", "compose"],
    ["a paste over two lines", "insertFromPaste", "x=1\r\ny=2", ["x", "=", "1", "Enter", "y", "=", "2"]],
    ["a line break", "insertLineBreak", null, ["Enter"]],
    ["an erase sent as text editing", "deleteContentBackward", null, ["⌫"]],
    ["anything else", "formatBold", null, []],
    ["a paste with control characters, a tab as a space", "insertFromPaste", "x\u0000=\t4\u0007", ["x", "=", " ", "4"]],
    ["a committed text of a control character alone", "insertText", "\u0000", []],
  ])("%s", (_, inputType, data, keys) => {
    expect(inputKeys(inputType, data)).toEqual(keys);
  });

  it("writes no control character into the line, whatever brings it", () => {
    expect(typed(["x", "=", "4", "\u0000"], pt)).toBe("x=4");
    expect(typed(["x", "\u001f", "=", "\u007f", "4"], en)).toBe("x=4");
    expect(applyKeyRecord("x=", { writes: "4\u0000" }, pt)).toBe("x=4");
  });
});

describe("the key sets", () => {
  const type = (records, notation) => records.reduce((text, record) => applyKeyRecord(text, record, notation), "");
  const find = (set, shows) => set.find((key) => key.shows === shows);

  it("follow the notation: its decimal sign and its function names", () => {
    const ptSets = keySets(pt, ptWords.writeWords.says);
    const enSets = keySets(en, enWords.writeWords.says);
    expect(find(ptSets.numbers, ",")).toBeTruthy();
    expect(find(enSets.numbers, ".")).toBeTruthy();
    expect(ptSets.letters.map((key) => key.shows)).toContain("sen");
    expect(enSets.letters.map((key) => key.shows)).toContain("sin");
    const sets = Object.keys(ptSets);
    expect(sets).toEqual(["numbers", "letters"]);
    for (const key of [...ptSets.numbers, ...ptSets.letters]) {
      expect(["letter", "sign"]).toContain(key.kind);
      expect(typeof key.says).toBe("string");
    }
  });

  it("write what they show in the notation's own form", () => {
    const { numbers, letters } = keySets(pt, ptWords.writeWords.says);
    expect(type([find(numbers, "1"), find(numbers, ","), find(numbers, "5"), find(numbers, "×"), find(letters, "x")], pt)).toBe("1,5·x");
    expect(type([find(letters, "sen"), find(letters, "x")], pt)).toBe("sen x");
    expect(type([find(letters, "x"), find(letters, "cos")], pt)).toBe("x cos");
    expect(type([find(numbers, "2"), find(numbers, "−"), find(numbers, "÷")], pt)).toBe("2-:");
    expect(type([find(numbers, "2"), { does: "back" }], pt)).toBe("");
  });

  it.each([
    ...ANGLE_SLIPS.map((slip) => [slip, ["numbers", "letters", "angles"]]),
    ...TRIG_SLIPS.map((slip) => [slip, ["numbers", "letters", "trig"]]),
    ["sign-lost", ["numbers", "letters"]],
  ])("for a practice exercise of %s: %j", (slip, sets) => {
    expect(Object.keys(keySets(pt, ptWords.writeWords.says, { slip, exercise: "e" }))).toEqual(sets);
  });

  it("hold every sign of the sign bar where the bar is not drawn, after the letters", () => {
    const bar = signBar(ptWords.writeWords.says).flat();
    expect(Object.keys(withBarSigns(keySets(pt, ptWords.writeWords.says), ptWords.writeWords.says))).toEqual(["numbers", "letters", "signs"]);
    const angles = withBarSigns(keySets(pt, ptWords.writeWords.says, { slip: ANGLE_SLIPS[0], exercise: "e" }), ptWords.writeWords.says);
    expect(Object.keys(angles)).toEqual(["numbers", "letters", "signs", "angles"]);
    expect(angles.signs).toEqual(bar);
    for (const words of [ptWords, enWords]) {
      expect(typeof words.writeWords.keySets.signs).toBe("string");
      expect(typeof words.writeWords.keySetShows.signs).toBe("string");
    }
  });

  it("add the trigonometric set for a triangle", () => {
    expect(Object.keys(keySets(pt, ptWords.writeWords.says, null, true))).toContain("trig");
  });

  it("put the sign bar's signs into the line as the converter reads them", () => {
    const bar = signBar(ptWords.writeWords.says).flat();
    expect(bar.map((key) => key.shows)).toEqual(["÷", "×", "√", "x²", "xⁿ", "a/b", "(", ")", "≤", "≥", "≠", "±", "∨", ":"]);
    expect(toLatex(type([find(bar, "√"), { writes: "4" }, find(bar, ")"), find(bar, "x²")], pt), pt)).toBe("{\\sqrt{4}}^{2}");
    for (const key of bar) expect(key.says).not.toBe(key.shows);
  });
});

describe("the rows of a page", () => {
  it("come back from a marking as the page takes them", () => {
    const ink = { strokes: ["1 1 5 5"], width: 9, height: 9 };
    const drawing = { referencial: { x: [-5, 5], y: [-5, 5], step: 1 }, ink };
    expect(
      rowsOf({ rows: [{ text: "2x+3=7" }, { text: "2x=4", ink, confidence: 0.9, corrected: true }, { text: "x=2", ink }, { drawing }] }),
    ).toEqual(["2x+3=7", { read: "2x=4", ink, confidence: 0.9, corrected: true }, { read: "x=2", ink, confidence: null }, { drawing }]);
    expect(rowsOf({ exercises: [{ lines: [{ text: "a" }, { text: "b" }] }] })).toEqual(["a", "b"]);
    expect(rowsOf(null)).toEqual([]);
  });

  it("are sent for the live mark with the line being written, joined after the first, drawings left out", () => {
    expect(previewLines(["2x+3=7", { read: "2x=4" }, { drawing: {} }], "x=2")).toEqual([
      { text: "2x+3=7" },
      { text: "2x=4", joined: true },
      { text: "x=2", joined: true },
    ]);
  });
});

describe("keeping a written page", () => {
  // A service whose notebook is at `revision`; "write_page" is refused with a
  // conflict unless it names that revision, and moves it on by one.
  function fakeService(start) {
    const state = { revision: start, sent: [] };
    state.call = async (name, args) => {
      state.sent.push([name, args.expectedRevision ?? null]);
      if (name === "open_notebook") return { notebook: { id: args.notebookId, revision: state.revision } };
      if (args.expectedRevision !== state.revision) throw { code: "revision_conflict", message: "" };
      state.revision += 1;
      return { id: `m${state.revision}` };
    };
    return state;
  }

  it("reads the revision once, then writes each next line against the one read after the previous write", async () => {
    const service = fakeService(4);
    const revision = { current: null };
    await writePage("n1", { lines: ["a"] }, revision, service.call, () => "c1");
    await writePage("n1", { lines: ["a", "b"] }, revision, service.call, () => "c2");
    expect(service.sent).toEqual([
      ["open_notebook", null],
      ["write_page", 4],
      ["open_notebook", null],
      ["write_page", 5],
      ["open_notebook", null],
    ]);
  });

  it("tries once more with a fresh revision when the page changed elsewhere, and passes any other failure on", async () => {
    const service = fakeService(1);
    const revision = { current: null };
    await writePage("n1", { lines: ["a"] }, revision, service.call);
    await revision.current.expected;
    // Another window writes the page meanwhile.
    service.revision += 3;
    await expect(writePage("n1", { lines: ["a", "b"] }, revision, service.call)).resolves.toEqual({ id: "m6" });
    expect(service.sent.slice(3, 5)).toEqual([
      ["write_page", 2],
      ["open_notebook", null],
    ]);
    // A revision read for another page is not used for this one.
    const other = { current: { notebookId: "n2", expected: Promise.resolve(99) } };
    await writePage("n1", { lines: ["a"] }, other, service.call);
    expect(service.sent.filter(([name]) => name === "write_page").at(-1)).toEqual(["write_page", 6]);
    const failing = async (name) => {
      if (name === "open_notebook") return { notebook: { revision: 1 } };
      throw { code: "storage_full", message: "" };
    };
    const kept = { current: null };
    await expect(writePage("n1", { lines: ["a"] }, kept, failing)).rejects.toMatchObject({ code: "storage_full" });
    expect(kept.current).toBeNull();
  });
});

// The note under the line being written says what the kept mark will say:
// the same status (and so the same tone) for every verdict a mark can give,
// in words of each language.
describe("the live note", () => {
  const named = (mark) => (mark?.slip?.kind === "moved-keeps-sign" ? "A term moved keeps its sign" : null);
  const cases = [
    ["a right line", { verdict: "ok" }, false, "right", "It's right.", "Está certa."],
    ["a right line that follows a mistake", { verdict: "ok", carried: true }, false, "carried", "It's right, but it follows the mistake.", "Está certa, mas vem do erro."],
    ["a wrong line with a named slip", { verdict: "wrong", slip: { kind: "moved-keeps-sign" } }, false, "wrong", "A term moved keeps its sign", "A term moved keeps its sign"],
    ["a wrong line with no named slip", { verdict: "wrong", slip: null }, false, "wrong", "This line is not right.", "Esta linha não está certa."],
    ["a line not checked", { verdict: "unjudged" }, false, "open", "I can't check this line yet.", "Ainda não consigo conferir esta linha."],
    ["a given line", { verdict: "given" }, false, "given", "It stays as the starting point for the lines below.", "Fica como ponto de partida para as linhas de baixo."],
    ["a proof that does not confirm", { verdict: "ok", proof: { confirms: false } }, false, "given", "It stays as the starting point for the lines below.", "Fica como ponto de partida para as linhas de baixo."],
    ["the first line of a free page", { verdict: "given" }, true, "given", "It stays as the starting point for the lines below.", "Fica como ponto de partida para as linhas de baixo."],
  ];
  it.each(cases)("%s", (_, mark, first, status, english, portuguese) => {
    if (!first) expect(lineStatus(mark)).toBe(status);
    expect(liveNote(mark, first, enWords.writeWords, named)).toEqual({ status, text: english });
    expect(liveNote(mark, first, ptWords.writeWords, named)).toEqual({ status, text: portuguese });
  });

  it("has words for every status a kept mark is named by, in both languages", () => {
    for (const words of [enWords, ptWords]) {
      expect(Object.keys(LIVE_NOTES).sort()).toEqual(Object.keys(words.stateWords.marks).sort());
      for (const key of Object.values(LIVE_NOTES)) expect(words.writeWords[key], key).toMatch(/\S/);
    }
    expect(liveNote(null, false, enWords.writeWords, named)).toBeNull();
  });
});

describe("a new page's first write", () => {
  const refused = { code: "storage_unwritable", message: "The notebook store cannot currently be written." };
  it.each([
    { what: "written", write: "ok", remove: "ok", kept: ["n1"], removed: [], fails: false },
    { what: "refused: its notebook goes again", write: "fail", remove: "ok", kept: ["n1", null], removed: ["n1"], fails: true },
    { what: "refused, its notebook kept where it cannot go", write: "fail", remove: "fail", kept: ["n1"], removed: ["n1"], fails: true },
  ])("$what", async ({ write, remove, kept, removed, fails }) => {
    const told = [];
    const gone = [];
    const run = writeFirst(
      async () => "n1",
      async (id) => {
        if (write === "fail") throw refused;
        return { id };
      },
      async (id) => {
        gone.push(id);
        if (remove === "fail") throw refused;
      },
      (id) => told.push(id),
    );
    if (fails) await expect(run).rejects.toBe(refused);
    else await expect(run).resolves.toEqual({ id: "n1" });
    expect(told).toEqual(kept);
    expect(gone).toEqual(removed);
  });
});
