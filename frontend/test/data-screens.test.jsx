// @vitest-environment happy-dom
// The data review against a fake controller: what a chosen file sends (its
// pieces in order, then the end of the upload), that the same file of an
// unfinished import resumes under its id, that a refused piece keeps the
// upload resumable, and that an oversized paste becomes a file; and the
// workspace asking the analysis shown of another investigation, and the
// column a view sends when one chosen elsewhere is of a kind it does not take,
// and a result kept to the view it was calculated in; and the table and the
// analysis showing the last ones asked, whatever order the answers come in.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

import { DataReview, incomingAs } from "../src/notebook/topics/DataReview.jsx";
import { claimChoices } from "../src/notebook/topics/DataScreen.jsx";
import { TopicWorkspace } from "../src/notebook/topics/TopicWorkspace.jsx";
import { editItemState, forgetTopicViews, itemState, reviewDraftOf, saveReviewDraft } from "../src/notebook/topics/viewState.js";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;
const flush = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

let root = null;
let host = null;
afterEach(() => {
  if (root) act(() => root.unmount());
  host?.remove();
  root = null;
  forgetTopicViews();
  localStorage.clear();
});

async function mount(element) {
  host = document.createElement("div");
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root.render(element));
  await flush();
  return host;
}

const view = () => ({
  notebook: { id: "n", revision: 3, notation: "en" },
  draft: { id: "d1", text: "" },
  mathDocument: { document: { id: "doc", items: [], workingStepIds: [] }, items: [], connected: { groups: [] } },
});

function fakeController(current, answers = {}, refuse = () => null) {
  return {
    view: () => current,
    read: vi.fn((command, args) => (answers[command] ? Promise.resolve(answers[command](args)) : Promise.reject({ code: "unknown_command", message: "No." }))),
    mutate: vi.fn((command, args) => {
      const refusal = refuse(command, args);
      return refusal ? Promise.reject(refusal) : Promise.resolve({});
    }),
    flushDrafts: vi.fn(() => Promise.resolve()),
  };
}

// A file of `size` bytes as the file field hands it over.
function file(name, size) {
  const bytes = new Uint8Array(size).fill(65);
  return { name, size, arrayBuffer: () => Promise.resolve(bytes.buffer) };
}

async function choose(page, chosen) {
  const input = page.querySelector("input[type=file]");
  Object.defineProperty(input, "files", { value: [chosen], configurable: true });
  await act(async () => input.dispatchEvent(new Event("change", { bubbles: true })));
  for (let i = 0; i < 10; i += 1) await flush();
}

const sent = (controller) => controller.mutate.mock.calls.map(([command, args]) => [command, args.offset ?? null, args.bytes?.length ?? null]);

describe("the data review's upload", () => {
  it("begins an import, sends 64 KiB pieces in order, ends it, and remembers the finished original", async () => {
    const current = view();
    const controller = fakeController(current);
    const page = await mount(<DataReview controller={controller} view={current} onClose={() => {}} />);
    await choose(page, file("class.tsv", 65536 * 2 + 10));
    expect(sent(controller)).toEqual([
      ["begin_data_import", null, null],
      ["write_data_import_chunk", 0, 65536],
      ["write_data_import_chunk", 65536, 65536],
      ["write_data_import_chunk", 131072, 10],
      ["finish_data_import", null, null],
    ]);
    const begun = controller.mutate.mock.calls[0][1];
    expect(begun).toMatchObject({ name: "class.tsv", byteLength: 131082 });
    expect(controller.mutate.mock.calls[4][1]).toMatchObject({ importId: begun.importId, sha256: expect.stringMatching(/^[0-9a-f]{64}$/) });
    expect(page.textContent).toContain("Original saved. Review its columns.");
    // A ".tsv" file is read with tabs.
    expect(reviewDraftOf(current, "data").form).toMatchObject({ delimiter: "\t", file: { importId: begun.importId, fileName: "class.tsv", finished: true } });
  });

  it("resumes the draft's staging import of the same file under its id, and keeps a refused upload resumable", async () => {
    const current = view();
    const pending = { importId: "imp-1", fileName: "class.csv", byteLength: 70000, finished: false };
    const controller = fakeController(current, { read_data_import: () => ({ status: "staging", byteLength: 70000, received: 65536 }) }, (command, args) =>
      command === "write_data_import_chunk" && args.offset === 65536 ? { code: "offline", message: "The service is not answering." } : null,
    );
    saveReviewDraft(controller, current, "data", { form: { source: "file", text: "", delimiter: ",", header: true, name: "", unit: "", origin: "unspecified", collection: "", question: "", sourceRole: "values", file: pending, specification: null, mapping: {} }, replaceItem: null, fromDraft: false, baseDraftId: null, runId: null, appendTo: null });
    const page = await mount(<DataReview controller={controller} view={current} onClose={() => {}} />);
    expect(page.textContent).toContain("Unfinished upload: class.csv");
    await choose(page, file("class.csv", 70000));
    expect(sent(controller)).toEqual([
      ["write_data_import_chunk", 0, 65536],
      ["write_data_import_chunk", 65536, 4464],
    ]);
    expect(controller.mutate.mock.calls.every(([, args]) => args.importId === "imp-1")).toBe(true);
    expect(page.textContent).toContain("Upload paused. The received bytes are saved; choose the same file to resume.");
    expect(reviewDraftOf(current, "data").form.file).toEqual(pending);
  });

  it("refuses a file over 8 MiB before sending anything", async () => {
    const current = view();
    const controller = fakeController(current);
    const page = await mount(<DataReview controller={controller} view={current} onClose={() => {}} />);
    await choose(page, { name: "big.csv", size: 8388609, arrayBuffer: () => Promise.reject(new Error("not read")) });
    expect(controller.mutate).not.toHaveBeenCalled();
    expect(page.querySelector("[role=alert]").textContent).toBe("Choose a UTF-8 CSV or TSV file within 8 MiB.");
  });
});

describe("the data review's sources", () => {
  const type = (field, value) =>
    act(async () => {
      const setter = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value").set;
      setter.call(field, value);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    });
  const click = (page, name) => act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === name).click());

  it("sends a pasted table of 131,072 bytes as text and one of 131,073 as the file “Pasted observations.csv”", async () => {
    for (const [size, asFile] of [
      [131072, false],
      [131073, true],
    ]) {
      const current = view();
      const controller = fakeController(current, { review_data: () => ({ specification: { columns: [] }, rows: [], rowCount: 0 }) });
      const page = await mount(<DataReview controller={controller} view={current} start={{ text: "a" }} onClose={() => {}} />);
      await type(page.querySelector("textarea.dt-paste"), `a\n${"1".repeat(size - 2)}`);
      await click(page, "Review table");
      for (let i = 0; i < 10; i += 1) await flush();
      const review = controller.read.mock.calls.find(([command]) => command === "review_data")[1];
      if (asFile) {
        expect(controller.mutate.mock.calls[0]).toEqual(["begin_data_import", expect.objectContaining({ name: "Pasted observations.csv", byteLength: 131073 })]);
        expect(review).toMatchObject({ importId: controller.mutate.mock.calls[0][1].importId, fileName: "Pasted observations.csv" });
        expect(review.text).toBeUndefined();
      } else {
        expect(controller.mutate).not.toHaveBeenCalled();
        expect(review.text).toHaveLength(131072);
      }
      act(() => root.unmount());
      root = null;
      forgetTopicViews();
    }
  });

  it("reviews an accepted investigation again from its meanings, sending no original", async () => {
    const current = view();
    const specification = { kind: "dataInvestigation", name: "Dice", observationUnit: "one throw", originKind: "observed", collectionDescription: "", question: "", columns: [{ id: "s", name: "Score", kind: "numeric", categoryLevels: [], interpretation: {} }] };
    const controller = fakeController(current, { review_data: () => ({ specification, rows: [], rowCount: 3, baseDraftId: "d2" }) });
    const page = await mount(<DataReview controller={controller} view={current} start={{ replaceItem: { itemId: "i", versionId: "v" }, detail: { specification } }} onClose={() => {}} />);
    expect(page.querySelector("input[type=file]")).toBeNull();
    await click(page, "Review table");
    await flush();
    const review = controller.read.mock.calls.find(([command]) => command === "review_data")[1];
    expect(review).toMatchObject({ replaceItem: { itemId: "i", versionId: "v" }, specification: { name: "Dice", observationUnit: "one throw" } });
    expect(review.text).toBeUndefined();
    expect(review.importId).toBeUndefined();
  });
});

describe("appended observations", () => {
  it("reads each matched incoming field as its destination column, under the field's own identity and name", () => {
    const destination = [
      { id: "h", name: "Height", kind: "numeric", unitLabel: "cm", categoryLevels: [], interpretation: { decimalMark: "," } },
      { id: "c", name: "Colour", kind: "categorical", unitLabel: "", categoryLevels: [{ id: "r", label: "Red" }], interpretation: {} },
    ];
    const incoming = { kind: "dataInvestigation", columns: [
      { id: "column-1", name: "colour", kind: "text", categoryLevels: [], interpretation: {} },
      { id: "column-2", name: "height", kind: "numeric", unitLabel: "", categoryLevels: [], interpretation: { decimalMark: "." } },
    ] };
    expect(incomingAs(incoming, destination, { h: 1, c: 0 }).columns).toEqual([
      { ...destination[1], id: "column-1", name: "colour" },
      { ...destination[0], id: "column-2", name: "height" },
    ]);
  });
});

describe("an analysis compared with another investigation", () => {
  const investigation = (itemId, columns) => ({
    item: { itemId, authoredText: itemId, sources: [] },
    specification: { kind: "dataInvestigation", name: itemId, columns },
    context: { id: `ctx-${itemId}` },
    dataset: { sources: [] },
    capability: { availableViews: ["data", "distribution", "groups", "relationships", "model", "working", "connections"], diagnostic: null },
  });
  const details = {
    a: investigation("a", [{ id: "c1", name: "height", kind: "numeric" }]),
    b: investigation("b", [{ id: "k1", name: "note", kind: "text" }, { id: "k2", name: "height", kind: "numeric" }]),
  };

  it("asks the other investigation the same analysis of its column of the same name, and keeps the choice", async () => {
    const current = view();
    current.mathDocument.items = [
      { itemId: "a", versionId: "va", kind: "dataInvestigation", authoredText: "Class A" },
      { itemId: "b", versionId: "vb", kind: "dataInvestigation", authoredText: "Class B" },
    ];
    editItemState(null, current, "data", "a", { lens: "distribution", columnId: "c1" });
    const runs = [];
    const controller = fakeController(current, {
      read_math_item: (args) => details[args.itemId],
      run_math_operation: (args) => {
        runs.push(args);
        return { arguments: args, result: { n: 3, mean: { numerator: "5", denominator: "1" } } };
      },
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="data" item={current.mathDocument.items[0]} />);
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Calculate").click());
    await flush();
    expect(runs.at(-1)).toMatchObject({ item: { itemId: "a", versionId: "va" }, operation: "data_summary", columnId: "c1" });
    const select = page.querySelector("select[aria-label='Compare with another investigation']");
    await act(async () => {
      select.value = "b";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    for (let i = 0; i < 5; i += 1) await flush();
    expect(runs.at(-1)).toMatchObject({ item: { itemId: "b", versionId: "vb" }, contextId: "ctx-b", profile: "finite-data-v1", operation: "data_summary", columnId: "k2", recipe: { filter: null, missing: "requireComplete" } });
    expect(page.querySelector("[data-testid=data-compared]").textContent).toContain("The same analysis of Class B");
    expect(itemState(current, "data", "a").compare).toBe("b");
  });
});

describe("the model a column is compared with, under a condition", () => {
  it("sends the chosen condition with the model, and names it beside the comparison", async () => {
    const current = view();
    current.mathDocument.items = [
      { itemId: "a", versionId: "va", kind: "dataInvestigation", authoredText: "Dice" },
      { itemId: "m", versionId: "vm", kind: "probabilityInvestigation", authoredText: "Fair die" },
    ];
    editItemState(null, current, "data", "a", { lens: "model", columnId: "c1", model: { itemId: "m", versionId: "vm", variableId: "X" } });
    const model = {
      item: { itemId: "m", authoredText: "Fair die", sources: [] },
      context: { id: "ctx-m" },
      specification: { kind: "probabilityInvestigation", name: "Fair die", space: { kind: "atoms", outcomes: [] }, events: [{ id: "E", name: "even" }, { id: "F", name: "high" }], variables: [{ id: "X", name: "score" }] },
    };
    const details = {
      a: {
        item: { itemId: "a", authoredText: "Dice", sources: [] },
        specification: { kind: "dataInvestigation", name: "Dice", columns: [{ id: "c1", name: "score", kind: "numeric" }] },
        context: { id: "ctx-a" },
        dataset: { sources: [] },
        capability: { availableViews: ["data", "model", "working"], diagnostic: null },
      },
      m: model,
    };
    const runs = [];
    const controller = fakeController(current, {
      read_math_item: (args) => details[args.itemId],
      run_math_operation: (args) => {
        runs.push(args);
        return { arguments: args, result: { bins: [], counts: { contributing: 0 }, model: args.model, modelSpecification: model.specification, totalBins: 0 } };
      },
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="data" item={current.mathDocument.items[0]} />);
    for (let i = 0; i < 5; i += 1) await flush();
    const pick = async (label, value) => {
      const select = page.querySelector(`select[aria-label='${label}']`);
      await act(async () => {
        select.value = value;
        select.dispatchEvent(new Event("change", { bubbles: true }));
      });
      await flush();
    };
    await pick("Given", "E");
    await pick("Also condition on…", "F");
    expect(page.textContent).toContain("Combined conditions: even and high");
    await act(async () => page.querySelector(".tp-check input[type=checkbox]").click());
    await act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === "Calculate").click());
    await flush();
    const both = { kind: "all", terms: [{ kind: "ref", eventId: "E" }, { kind: "ref", eventId: "F" }] };
    expect(runs.at(-1)).toMatchObject({ operation: "data_model_comparison", columnId: "c1", model: { contextId: "ctx-m", kind: "variable", variableId: "X", given: both } });
    expect(page.querySelector("[data-testid=model-comparison]").textContent).toContain("Model given even and high");
    // The condition is kept with the model choice.
    expect(itemState(current, "data", "a").model.given).toEqual(both);
  });
});

describe("a column chosen in another view", () => {
  it("gives way, in views that take only numbers, to the numeric column their choice shows", async () => {
    const current = view();
    current.mathDocument.items = [{ itemId: "a", versionId: "va", kind: "dataInvestigation", authoredText: "Class" }];
    // Chosen in the distribution view: a yes/no column.
    editItemState(null, current, "data", "a", { lens: "groups", columnId: "s" });
    const detail = {
      item: { itemId: "a", authoredText: "Class", sources: [] },
      specification: {
        kind: "dataInvestigation",
        name: "Class",
        columns: [{ id: "s", name: "sport", kind: "boolean" }, { id: "h", name: "height", kind: "numeric" }, { id: "w", name: "weight", kind: "numeric" }, { id: "g", name: "group", kind: "categorical", categoryLevels: [] }],
      },
      context: { id: "ctx-a" },
      dataset: { sources: [] },
      capability: { availableViews: ["data", "groups", "relationships"], diagnostic: null },
    };
    const runs = [];
    const controller = fakeController(current, {
      read_math_item: () => detail,
      run_math_operation: (args) => {
        runs.push(args);
        return { arguments: args, result: { groups: [], pairs: [] } };
      },
    });
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="data" item={current.mathDocument.items[0]} />);
    const calculate = () => act(async () => [...page.querySelectorAll(".tp-form button")].find((b) => b.textContent === "Calculate").click());
    expect(page.querySelector("select[aria-label=Column]").value).toBe("h");
    await calculate();
    await flush();
    expect(runs.at(-1)).toMatchObject({ operation: "data_group_summary", columnId: "h", groupColumnId: "s" });
    expect(page.querySelector(".dt-result")).not.toBe(null);
    await act(async () => [...page.querySelectorAll("[role=tab]")].find((b) => b.textContent === "Relationships").click());
    // The groups' result stays with the groups view.
    expect(page.querySelector(".dt-result")).toBe(null);
    await calculate();
    await flush();
    expect(runs.at(-1)).toMatchObject({ operation: "data_pairs", columnId: "h", xColumnId: "h", yColumnId: "w" });
  });
});

describe("answers that come out of order", () => {
  // The operations named `held` wait until the test answers them, in the
  // order it chooses; the others answer at once.
  function heldRuns(current, detail, held) {
    const waiting = [];
    const controller = {
      view: () => current,
      read: vi.fn((command, args) => {
        if (command === "read_math_item") return Promise.resolve(detail);
        if (command === "run_math_operation" && held.includes(args.operation)) return new Promise((resolve) => waiting.push({ args, resolve }));
        if (command === "run_math_operation") return Promise.resolve({ arguments: args, result: {} });
        return Promise.reject({ code: "unknown_command", message: "No." });
      }),
      mutate: vi.fn(() => Promise.resolve({})),
      flushDrafts: vi.fn(() => Promise.resolve()),
    };
    return { controller, held: waiting };
  }
  const investigation = (views) => ({
    item: { id: "va", itemId: "a", authoredText: "Class", sources: [] },
    specification: { kind: "dataInvestigation", name: "Class", columns: [{ id: "h", name: "height", kind: "numeric" }, { id: "w", name: "weight", kind: "numeric" }] },
    context: { id: "ctx-a" },
    dataset: { sources: [] },
    capabilities: { availableViews: views, diagnostic: null },
  });
  const answer = (args, total) => ({ arguments: args, result: { offset: 0, total, rows: [{ id: `r${total}`, cells: { h: { rawText: String(total), value: { kind: "numeric", value: { numerator: String(total), denominator: "1" } } } } }] } });
  const press = (page, name) => act(async () => [...page.querySelectorAll("button")].find((b) => b.textContent === name).click());

  it.each([
    ["the filtered rows answered first", [1, 0]],
    ["the whole table answered first", [0, 1]],
  ])("shows the filtered rows when a filter is applied before the whole table's rows have come: %s", async (_, order) => {
    const current = view();
    current.mathDocument.items = [{ itemId: "a", versionId: "va", kind: "dataInvestigation", authoredText: "Class" }];
    const atLeast170 = { kind: "compare", columnId: "h", op: "ge", value: "170" };
    editItemState(null, current, "data", "a", { lens: "data", calculations: { filterForm: { combine: "all", conditions: [atLeast170] } } });
    const { controller, held } = heldRuns(current, investigation(["data", "distribution"]), ["data_rows"]);
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="data" item={current.mathDocument.items[0]} />);
    expect(held.map((r) => r.args.recipe.filter)).toEqual([null]);
    await press(page, "Filter");
    await press(page, "Apply filter");
    expect(held.map((r) => r.args.recipe.filter?.op ?? null)).toEqual([null, "ge"]);
    const totals = [3000, 750];
    for (const k of order) {
      await act(async () => held[k].resolve(answer(held[k].args, totals[k])));
      await flush();
    }
    expect(page.querySelector("[data-testid=rows-shown]").textContent).toBe("1–1 of 750 filtered observations");
    expect(page.querySelector("[data-testid=data-table]").textContent).toContain("750");
  });

  it("shows the summary of the column last calculated when the one before answers after it", async () => {
    const current = view();
    current.mathDocument.items = [{ itemId: "a", versionId: "va", kind: "dataInvestigation", authoredText: "Class" }];
    editItemState(null, current, "data", "a", { lens: "distribution", columnId: "h" });
    const { controller, held } = heldRuns(current, investigation(["distribution"]), ["data_summary"]);
    const page = await mount(<TopicWorkspace controller={controller} view={current} topic="data" item={current.mathDocument.items[0]} />);
    await press(page, "Calculate");
    const select = page.querySelector("select[aria-label=Column]");
    await act(async () => {
      select.value = "w";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await press(page, "Calculate");
    expect(held.map((r) => r.args.columnId)).toEqual(["h", "w"]);
    for (const k of [1, 0]) {
      await act(async () => held[k].resolve({ arguments: held[k].args, result: { n: 3, mean: { numerator: "5", denominator: "1" } } }));
      await flush();
    }
    expect(page.querySelector(".dt-result h5").textContent).toBe("Summary · weight");
  });
});

describe("the quantities a data claim can name", () => {
  const columns = [
    { id: "c1", name: "height", kind: "numeric" },
    { id: "c2", name: "colour", kind: "categorical" },
  ];
  const r = (numerator, denominator = "1") => ({ numerator, denominator });
  it.each([
    ["a summary", { n: 3, mean: r("487", "3"), median: r("162") }, { columnId: "c1" }, [["/n", "Count"], ["/mean", "Mean"], ["/median", "Median"]]],
    ["a histogram", { bins: [{ lower: r("140"), upper: r("150"), upperClosed: false, count: 2, frequency: r("2", "3"), density: r("1", "15") }] }, { columnId: "c1" }, [["/bins/0/count", "Count · "], ["/bins/0/frequency", "Relative frequency · "], ["/bins/0/density", "Density · "]]],
    ["a quality check", { columns: [{ columnId: "c1", valid: 3, missing: 1, invalid: 0 }], duplicateValueRows: 0 }, {}, [["/columns/0/valid", "Interpreted entries · height"], ["/columns/0/missing", "Missing entries · height"], ["/columns/0/invalid", "Unresolved entries · height"], ["/duplicateValueRows", "Observations repeating another's values"]]],
    ["paired observations", { points: [], counts: { contributing: 4, missingXOnly: 1, missingYOnly: 0, bothMissing: 0 } }, { columnId: "c1" }, [["/counts/contributing", "Contributing observations"], ["/counts/missingXOnly", "Pairs missing the first value only"], ["/counts/missingYOnly", "Pairs missing the second value only"], ["/counts/bothMissing", "Pairs missing both values"]]],
  ])("names those of %s in words, each pointing into its result", (what, result, args, expected) => {
    const choices = claimChoices(result, args, columns);
    expect(choices.map((choice) => choice.path)).toEqual(expected.map(([path]) => path));
    for (const [at, [, label]] of expected.entries()) expect(choices[at].label.startsWith(label)).toBe(true);
    // No label is a path, a field's own name or a missing word.
    for (const { label } of choices) expect(label).not.toMatch(/\/|undefined|[a-z][A-Z]/);
  });
});
