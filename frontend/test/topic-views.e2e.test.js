// What each topic screen saves of its view, sent as the screen sends it
// (the notebook controller's queue, the topic's view command) to the real
// service hosted by the loopback test bridge: the numbers, sequence,
// counting, probability and data screens (and the workspace around them),
// the function and construction screens with their reviews, the connected
// screen and the logic screen. Every view state is taken without a word of refusal and
// read back exactly as sent, so that a screen and the store that keeps its
// view cannot drift apart. The screens' own builders make what is sent.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import * as bridgeSetup from "./support/bridge.js";
import { NotebookController } from "../src/notebook/controller.js";
import { countingView } from "../src/notebook/topics/CountingScreen.jsx";
import { numbersView } from "../src/notebook/topics/NumbersScreen.jsx";
import { probabilityView } from "../src/notebook/topics/ProbabilityScreen.jsx";
import { sequenceView } from "../src/notebook/topics/SequenceScreen.jsx";
import { valueSelection, valuesDraft } from "../src/notebook/topics/TopicWorkspace.jsx";
import { givenOf } from "../src/notebook/topics/probability.js";
import { TOPICS } from "../src/notebook/topics/topics.js";
import { DEFAULT_BOUNDS } from "../src/notebook/topics/geometry.js";
import { emptyDraft } from "../src/notebook/topics/logic.js";
import { countingWorkspaceWords, dataWorkspaceWords, integerWorkspaceWords, probabilityWorkspaceWords, sequenceWorkspaceWords, words } from "../src/use-color-mode.js";

const { pageFolder, present } = bridgeSetup;

// Every field of a form typed in, one after another, as the screen's own
// change handler merges it: the views saved along the way.
function typedThrough(start, build, typed = "14") {
  const saves = [build(start)];
  let form = start;
  for (const key of Object.keys(start)) {
    form = { ...form, [key]: typed };
    saves.push(build(form));
  }
  return saves;
}

const lenses = (words) => Object.keys(words.views).map((lens) => ({ lens }));

// The accepted items the screens are opened on.
const ITEMS = {
  numbers: { command: "accept_integer", payload: { text: "a = 84, b = 126", mappingConfirmed: true } },
  sequence: {
    command: "accept_sequence",
    payload: { first: 0, last: null, name: "b", index: "n", mode: "recurrence", text: "b_0 = 1; b_{n+1} = q b_n", parameters: [{ name: "q", value: "2" }], mappingConfirmed: true },
  },
  counting: {
    command: "accept_counting",
    payload: {
      specification: {
        kind: "countingInvestigation",
        name: "Codes",
        parameters: [{ id: "k", name: "k" }],
        pools: [{ kind: "named", id: "p", name: "Letters", members: ["a", "b", "c"].map((id) => ({ id, label: id.toUpperCase() })) }],
        root: { kind: "draw", id: "w", poolId: "p", length: { kind: "parameter", parameterId: "k" }, order: "ordered", repetition: "forbidden" },
      },
      bindings: [{ parameterId: "k", binding: { kind: "local", value: "2" }, sources: [] }],
      text: "Two-letter codes",
      mappingConfirmed: true,
    },
  },
  probability: {
    command: "accept_probability",
    payload: {
      specification: {
        kind: "probabilityInvestigation",
        name: "Coin",
        experiment: "One toss",
        parameters: [{ id: "p", name: "p" }],
        space: { kind: "atoms", outcomes: [{ id: "h", label: "Heads" }, { id: "t", label: "Tails" }] },
        law: { kind: "relativeWeights", entries: [{ outcome: { id: "h", kind: "atom" }, inputId: "p" }, { outcome: { id: "t", kind: "atom" }, inputId: "q" }] },
        events: [{ id: "H", name: "Heads", expression: { kind: "outcomes", keys: [{ id: "h", kind: "atom" }] } }],
        variables: [],
      },
      bindings: [
        { inputId: "p", binding: { kind: "local", value: "1" }, sources: [] },
        { inputId: "q", binding: { kind: "local", value: "1" }, sources: [] },
      ],
      text: "A coin",
      mappingConfirmed: true,
    },
  },
};

// A table pasted as a data investigation.
const TABLE = { text: "height\n150\n160", delimiter: ",", header: true, sourceRole: "values" };
const DESCRIBED = { name: "Heights", observationUnit: "one pupil", question: "How tall are the pupils?", collectionDescription: "Measured in class", originKind: "observed" };

// What each screen (and the workspace around it) saves: its lenses, the
// selection a value's field stands for, the values typed, the scroll
// position and the screen's own drafts and choices.
const SAVES = {
  numbers: [
    ...lenses(integerWorkspaceWords),
    { selection: valueSelection("numbers", "a") },
    { scrollTop: 120 },
    valuesDraft("numbers", { a: "84", b: "" }),
    ...typedThrough({ operation: "integer_euclid", a: "a", b: "b", m: "b", count: "32", offset: "0", start: "-2", mode: "add", exponent: "2" }, numbersView.operationDraft),
    ...typedThrough(numbersView.claimStart(null), numbersView.claimDraft),
    numbersView.claimDraft({ ...numbersView.claimStart(null), kind: "divisibility", holds: "false" }),
    numbersView.calculations(Array.from({ length: 12 }, (_, i) => ({ operation: "integer_euclid", args: { a: "a", b: "b", i } }))),
    numbersView.comparisonView("euclid"),
    numbersView.comparisonView("working"),
  ],
  sequence: [
    ...lenses(sequenceWorkspaceWords),
    { selection: { kind: "term", index: 3 } },
    { scrollTop: 120 },
    valuesDraft("sequence", { q: "3" }),
    ...typedThrough(sequenceView.windowStart(0, null), sequenceView.window),
    ...typedThrough(sequenceView.sumStart(0, null), sequenceView.sumDraft),
    ...typedThrough(sequenceView.formulaStart(0, null), sequenceView.formulaDraft, "3n-2"),
    sequenceView.formulaDraft({ ...sequenceView.formulaStart(0, null), claim: "prefixSum", scope: "finiteRange" }),
    sequenceView.bounds({ left: -0.5, right: 11.5, bottom: -2, top: 20 }),
    sequenceView.stems(false),
    sequenceView.comparisonItems(["one", "two", "three", "four"]),
    sequenceView.comparisonItems([]),
  ],
  counting: [
    ...lenses(countingWorkspaceWords),
    { selection: valueSelection("counting", "k") },
    { scrollTop: 120 },
    valuesDraft("counting", { k: "3" }),
    countingView.nodeId("w"),
    ...["groups", "table", "tree"].map(countingView.outcomeMode),
    ...typedThrough(countingView.claimStart(null), countingView.claimDraft),
    countingView.compare("other"),
    countingView.compare(""),
  ],
  probability: [
    ...lenses(probabilityWorkspaceWords),
    { selection: valueSelection("probability", "p") },
    { selection: { kind: "trial", runId: "run-1" } },
    { scrollTop: 120 },
    valuesDraft("probability", { p: "1", q: "" }),
    ...typedThrough(probabilityView.claimStart([{ id: "H" }], [], null), probabilityView.claimDraft),
    probabilityView.compare("other"),
    probabilityView.compare(""),
    { given: givenOf(["H"]) },
    { given: givenOf([]) },
    { offset: "64" },
    { path: [], prefix: [] },
    { spaceMode: "tree", prefix: [] },
    { prefix: ["h"] },
    { eventId: "H", leftEventId: "H" },
    { rightEventId: "H" },
    { variableId: "X" },
    { runId: "run-1" },
  ],
  data: [
    ...lenses(dataWorkspaceWords),
    { selection: { kind: "cell", rowId: "r1", columnId: "column-1" } },
    { scrollTop: 120 },
    { claimDraft: { path: "/mean", value: "155" } },
    { compare: "other" },
    { editDraft: { rowId: "r1", columnId: "column-1", rawText: "151", independent: false } },
    { editDraft: null },
    { recipe: { filter: null, missing: "exclude" } },
    { offset: 64 },
    { columnId: "column-1", calculations: { analysis: "summary", filterForm: {} } },
    { sort: { columnId: "column-1", descending: true } },
    { edgesDraft: "140, 150, 160" },
    { groupColumnId: "column-1" },
    { yColumnId: "column-1" },
    { model: { itemId: "m", versionId: "mv" } },
  ],
};

// What the function and construction screens, their reviews, the connected
// screen and the logic screen (for its proof) keep through the controller's
// view edits, with where the notebook's projection shows it.
const typedLine = { ...emptyDraft("root"), conclusion: "P ∧ Q", rule: "and-intro", citations: ["1", "2"] };
const SHARED = {
  geometry: {
    item: () => null,
    shown: (view) => view.mathDocument.geometry.viewState,
    saves: [
      ...Object.keys(words.functionsWorkspaceWords.views).map((lens) => ({ lens })),
      { compare: true },
      { compare: false },
      { bounds: DEFAULT_BOUNDS },
      { inputDraft: { purpose: null, fields: { name: "p", argument: "x", form: "expression", expression: "x^2 - 4x + c", givens: "c = 3", domain: "R", codomain: "R" } } },
      { inputDraft: null },
      { constructionDraft: { purpose: null, state: { objects: [] } } },
    ],
  },
  algebra: {
    item: () => null,
    shown: (view) => view.mathDocument.connected.viewState,
    saves: [{ reviewDraft: { title: "Group 1", scopeId: "s", domain: "real", choices: [] } }],
  },
  logic: {
    item: (ids) => ids.proof,
    shown: (view, ids) => view.mathDocument.logic.viewState.proofs[ids.proof],
    saves: [
      ...Object.keys(words.logicWorkspaceWords.views).map((lens) => ({ lens })),
      { draft: { line: typedLine, aside: null }, blockId: typedLine.blockId },
      { draft: { line: emptyDraft("root"), aside: typedLine }, blockId: "root" },
    ],
  },
};

let outDir;
let bridge;
let dataDir;

describe.skipIf(!present)("the view each topic screen saves, through the real service", () => {
  beforeAll(async () => {
    outDir = pageFolder();
    dataDir = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    bridge = await bridgeSetup.startBridge(["--data", dataDir, "--page", outDir, "--languages", "en-US"]);
  });

  afterAll(async () => {
    await bridge?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
  });

  it("takes every view state a screen saves and reads it back as sent", async () => {
    const controller = new NotebookController({ invoke: (command, args) => bridgeSetup.invoke(bridge.address, command, args) });
    const created = await controller.create("Views", "en");
    await controller.open(created.notebook.id);
    const itemIds = {};
    const documentId = () => controller.view().mathDocument?.document?.id ?? null;
    for (const [topic, { command, payload }] of Object.entries(ITEMS)) {
      const answer = await controller.mutate(command, { baseDocumentId: documentId(), ...payload });
      itemIds[topic] = answer.changes.mathDocument.document.items.at(-1).itemId;
    }
    const reviewed = await controller.read("review_data", { notebookId: created.notebook.id, requestId: "table", baseDocumentId: documentId(), ...TABLE });
    const table = await controller.mutate("accept_data", { ...TABLE, baseDocumentId: documentId(), mappingConfirmed: true, specification: { ...reviewed.specification, ...DESCRIBED }, baseDraftId: reviewed.baseDraftId ?? null });
    itemIds.data = table.changes.mathDocument.document.items.at(-1).itemId;
    const signature = ["P", "Q"].map((name) => ({ id: name.toLowerCase(), name, role: "predicate", arity: 0 }));
    const proof = await controller.mutate("create_logic_proof", { baseDocumentId: documentId(), signature, premises: ["P", "Q"], goal: "P ∧ Q" });
    itemIds.proof = proof.changes.mathDocument.logic.proofs.at(-1).proofId;
    let generation = 0;
    for (const [topic, saves] of Object.entries(SAVES)) {
      const kept = {};
      for (const itemView of saves) {
        generation += 1;
        const refusal = await controller.mutate(TOPICS[topic].viewSave, { generation, itemId: itemIds[topic], itemView }).then(
          () => null,
          (error) => error,
        );
        expect.soft(refusal, `${topic} saving ${JSON.stringify(itemView)}`).toBeNull();
        if (!refusal) Object.assign(kept, itemView);
      }
      const read = await controller.read(TOPICS[topic].viewRead, { notebookId: created.notebook.id });
      expect(read.items[itemIds[topic]], `${topic} read back`).toEqual(kept);
    }
    for (const [kind, { item, shown, saves }] of Object.entries(SHARED)) {
      const kept = {};
      for (const patch of saves) {
        controller.editView(kind, item(itemIds), patch);
        await controller.flushPending();
        expect.soft(controller.getState().error ?? null, `${kind} saving ${JSON.stringify(patch)}`).toBeNull();
        controller.setError(null);
        Object.assign(kept, patch);
      }
      expect(shown(await controller.fetchView(created.notebook.id, { force: true }), itemIds), `${kind} read back`).toMatchObject(kept);
    }
    controller.stop();
  });
});
