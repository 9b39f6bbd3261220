// The probability investigation's pure logic: the model the editor builds
// and reads back, copies, conditions, exact rationals, and the recipes of
// seeded trials with the exact index range the controls carry.
import { describe, expect, it } from "vitest";
import { notationFor } from "../src/frame/notation.js";
import enTopics from "../src/words/topics-en.js";

import {
  continuation,
  countingMembers,
  drawPaths,
  memberKeyOfNumber,
  variablePaths,
  equallyLikely,
  orderGroupable,
  givenIds,
  givenOf,
  isSeed,
  newSeed,
  preparedOutcomes,
  probabilityClaim,
  probabilityEditor,
  probabilitySpecification,
  rationalLatex,
  rationalText,
  recipeOf,
  restartEditor,
  startEditor,
  unionPaths,
  replay,
  runSummary,
  safeIndex,
  studyable,
} from "../src/notebook/topics/probability.js";

const SEED = "0123456789abcdef0123456789abcdef";
const coin = (law, weights) => ({
  start: "weighted",
  name: " Coin ",
  experiment: "One toss",
  observed: "The face up",
  space: "atoms",
  counting: null,
  outcomes: [
    { id: "o1", label: "Heads" },
    { id: "o2", label: "Tails" },
  ],
  law,
  weights,
  events: [{ id: "e1", name: "Heads", members: ["o1"] }, { id: "e2", name: " ", members: ["o2"] }],
  variables: [{ id: "x1", name: "X", kind: "valueTable", eventId: "", values: { o1: { value: "1" }, o2: { value: "0" } } }],
});

describe("the model the editor builds", () => {
  it("keeps a zero weight as an explicit value and leaves an empty one unset", () => {
    const { specification, bindings } = probabilitySpecification(coin("relativeWeights", { o1: { value: " 3 " }, o2: { value: "0" } }));
    expect(specification.law).toEqual({
      kind: "relativeWeights",
      entries: [
        { outcome: { id: "o1", kind: "atom" }, inputId: "w-o1" },
        { outcome: { id: "o2", kind: "atom" }, inputId: "w-o2" },
      ],
    });
    const local = Object.fromEntries(bindings.map((b) => [b.inputId, b.binding]));
    expect(local["w-o1"]).toEqual({ kind: "local", value: "3" });
    expect(local["w-o2"]).toEqual({ kind: "local", value: "0" });
    // The variable's zero too.
    expect(local["x1-o2"]).toEqual({ kind: "local", value: "0" });
    const unset = probabilitySpecification(coin("probabilities", { o1: { value: "" }, o2: { symbolId: "s:p" } })).bindings;
    expect(unset.slice(0, 2).map((b) => b.binding)).toEqual([
      { kind: "local", value: "" },
      { kind: "scalar", symbolId: "s:p" },
    ]);
  });

  it("sends named events only, with their outcomes, and no law inputs for a uniform law", () => {
    const { specification, bindings } = probabilitySpecification(coin("uniform", { o1: { value: "2" } }));
    expect(specification).toMatchObject({ name: "Coin", experiment: "One toss\nThe face up", law: { kind: "uniform" } });
    expect(specification.events).toEqual([{ id: "e1", name: "Heads", expression: { kind: "outcomes", keys: [{ id: "o1", kind: "atom" }] } }]);
    expect(bindings.map((b) => b.inputId)).toEqual(["x1-o1", "x1-o2"]);
  });

  it("reads an accepted model back into the same specification", () => {
    const built = probabilitySpecification(coin("relativeWeights", { o1: { value: "3" }, o2: { value: "0" } }));
    const again = probabilitySpecification(probabilityEditor(built.specification, built.bindings));
    expect(again).toEqual(built);
  });

  it("names events and variables on a counting construction by the members of its pool, and reads them back", () => {
    const counting = {
      kind: "countingInvestigation",
      name: "Pairs",
      parameters: [{ id: "k", name: "k" }],
      pools: [{ kind: "named", id: "people", name: "People", members: [{ id: "p1", label: "Ana" }, { id: "p2", label: "Bruno" }] }],
      root: { kind: "draw", id: "space", poolId: "people", length: { kind: "parameter", parameterId: "k" }, order: "ordered", repetition: "forbidden" },
    };
    const editor = {
      ...coin("uniform", {}),
      space: "counting",
      counting,
      outcomes: [],
      parameters: [{ id: "k", name: "k", value: " 2 " }, { id: "a1", name: "n", value: "" }],
      events: [
        { id: "e1", name: "Ana chosen", kind: "includes", memberId: "p1" },
        { id: "e2", name: "Bruno first", kind: "position", memberId: "p2", position: "1" },
        { id: "e3", name: "Nobody", kind: "includes", memberId: "" },
        { id: "e4", name: "Position 0", kind: "position", memberId: "p1", position: "0" },
      ],
      variables: [
        { id: "x1", name: "Times Ana", kind: "occurrences", memberId: "p1", values: {} },
        { id: "x2", name: "Age sum", kind: "memberSum", values: { p1: { value: "0" }, p2: { symbolId: "s:age" } } },
        { id: "x3", name: "Ana", kind: "indicator", eventId: "e1", values: {} },
      ],
    };
    const built = probabilitySpecification(editor);
    const member = (memberId) => ({ poolId: "people", memberId });
    expect(built.specification.parameters).toEqual([{ id: "k", name: "k" }, { id: "a1", name: "n" }]);
    // Only events that name a member (and a position from 1) are sent.
    expect(built.specification.events).toEqual([
      { id: "e1", name: "Ana chosen", expression: { kind: "primitive", path: [], predicate: { kind: "occurrences", member: member("p1"), comparison: "ge", bound: { kind: "literal", value: "1" } } } },
      { id: "e2", name: "Bruno first", expression: { kind: "primitive", path: [], predicate: { kind: "positionIs", position: 0, member: member("p2") } } },
    ]);
    expect(built.specification.variables).toEqual([
      { id: "x1", name: "Times Ana", definition: { kind: "occurrences", path: [], member: member("p1") } },
      { id: "x2", name: "Age sum", definition: { kind: "memberSum", path: [], values: [{ member: member("p1"), inputId: "x2-p1" }, { member: member("p2"), inputId: "x2-p2" }] } },
      { id: "x3", name: "Ana", definition: { kind: "indicator", eventId: "e1" } },
    ]);
    expect(built.bindings).toEqual([
      { inputId: "k", binding: { kind: "local", value: "2" }, sources: [] },
      { inputId: "a1", binding: { kind: "local", value: "" }, sources: [] },
      { inputId: "x2-p1", binding: { kind: "local", value: "0" }, sources: [] },
      { inputId: "x2-p2", binding: { kind: "scalar", symbolId: "s:age" }, sources: [] },
    ]);
    expect(probabilitySpecification(probabilityEditor(built.specification, built.bindings))).toEqual(built);
    // A parameter the construction declares is declared by the model even
    // before the learner gives it a value.
    expect(probabilitySpecification({ ...editor, parameters: [] }).specification.parameters).toEqual([{ id: "k", name: "k" }]);
  });

  it("names members of the draw an event or variable chooses in a construction of several", () => {
    const draw = (id, poolId) => ({ kind: "draw", id, poolId, length: { kind: "literal", value: "1" }, order: "ordered", repetition: "forbidden" });
    const counting = {
      kind: "countingInvestigation",
      name: "Meal",
      parameters: [],
      pools: [
        { kind: "named", id: "soups", name: "Soups", members: [{ id: "s1", label: "Leek" }] },
        { kind: "named", id: "mains", name: "Mains", members: [{ id: "m1", label: "Fish" }, { id: "m2", label: "Beans" }] },
      ],
      root: { kind: "product", id: "meal", parts: [{ id: "a", label: "Soup", choice: draw("da", "soups") }, { id: "b", label: "Main", choice: { kind: "constrained", id: "c", base: draw("db", "mains"), predicate: { kind: "all", terms: [] } } }] },
    };
    const main = [{ kind: "productPart", partId: "b" }];
    expect(drawPaths(counting).map((d) => d.labels)).toEqual([["Soup"], ["Main"]]);
    const editor = {
      ...coin("uniform", {}),
      space: "counting",
      counting,
      outcomes: [],
      events: [
        { id: "e1", name: "Fish", kind: "includes", memberId: "m1", path: main },
        // A member of another draw's pool names nothing here.
        { id: "e2", name: "Leek main", kind: "includes", memberId: "s1", path: main },
      ],
      variables: [{ id: "x1", name: "Leek", kind: "occurrences", memberId: "s1" }],
    };
    const built = probabilitySpecification(editor);
    expect(built.specification.events).toEqual([
      { id: "e1", name: "Fish", expression: { kind: "primitive", path: main, predicate: { kind: "occurrences", member: { poolId: "mains", memberId: "m1" }, comparison: "ge", bound: { kind: "literal", value: "1" } } } },
    ]);
    expect(built.specification.variables).toEqual([{ id: "x1", name: "Leek", definition: { kind: "occurrences", path: [{ kind: "productPart", partId: "a" }], member: { poolId: "soups", memberId: "s1" } } }]);
    expect(probabilitySpecification(probabilityEditor(built.specification, built.bindings))).toEqual(built);
  });

  it("counts and sums only over a choice every outcome makes, never one inside an alternative", () => {
    const draw = (id, poolId) => ({ kind: "draw", id, poolId, length: { kind: "literal", value: "1" }, order: "ordered", repetition: "forbidden" });
    const counting = {
      kind: "countingInvestigation",
      name: "Lunch",
      parameters: [],
      pools: [{ kind: "named", id: "fruit", name: "Fruit", members: [{ id: "f1", label: "Apple" }] }],
      root: {
        kind: "product",
        id: "lunch",
        parts: [
          { id: "side", label: "Side", choice: { kind: "taggedUnion", id: "u", alternatives: [{ id: "yes", label: "Fruit", choice: draw("dy", "fruit") }, { id: "no", label: "None", choice: { kind: "multisetArrangement", id: "m", types: [] } }] } },
          { id: "dessert", label: "Dessert", choice: draw("dd", "fruit") },
        ],
      },
    };
    const dessert = [{ kind: "productPart", partId: "dessert" }];
    expect(drawPaths(counting).map((d) => d.labels)).toEqual([["Side", "Fruit"], ["Dessert"]]);
    expect(variablePaths(counting).map((d) => d.path)).toEqual([dessert]);
    const editor = {
      ...coin("uniform", {}),
      space: "counting",
      counting,
      outcomes: [],
      variables: [
        // No path: the first choice a variable can use, not the first draw.
        { id: "x1", name: "Apples", kind: "occurrences", memberId: "f1" },
        { id: "x2", name: "Side apples", kind: "occurrences", memberId: "f1", path: [{ kind: "productPart", partId: "side" }, { kind: "alternative", alternativeId: "yes" }] },
      ],
    };
    expect(probabilitySpecification(editor).specification.variables).toEqual([{ id: "x1", name: "Apples", definition: { kind: "occurrences", path: dessert, member: { poolId: "fruit", memberId: "f1" } } }]);
  });

  it("names the types of a multiset arrangement and the numbered members of an indexed pool, and reads them back", () => {
    const counting = {
      kind: "countingInvestigation",
      name: "Words and dice",
      parameters: [{ id: "n", name: "n" }],
      pools: [
        { kind: "indexed", id: "faces", name: "Faces", size: { kind: "literal", value: "6" } },
        { kind: "indexed", id: "many", name: "Many", size: { kind: "parameter", parameterId: "n" } },
      ],
      root: {
        kind: "product",
        id: "both",
        parts: [
          { id: "word", label: "Word", choice: { kind: "multisetArrangement", id: "letters", types: [{ id: "a", label: "A", multiplicity: { kind: "literal", value: "2" } }, { id: "b", label: "B", multiplicity: { kind: "literal", value: "1" } }] } },
          { id: "die", label: "Die", choice: { kind: "draw", id: "roll", poolId: "faces", length: { kind: "literal", value: "2" }, order: "unordered", repetition: "allowed" } },
          { id: "far", label: "Far", choice: { kind: "draw", id: "pick", poolId: "many", length: { kind: "literal", value: "1" }, order: "ordered", repetition: "forbidden" } },
        ],
      },
    };
    const word = [{ kind: "productPart", partId: "word" }];
    const die = [{ kind: "productPart", partId: "die" }];
    const far = [{ kind: "productPart", partId: "far" }];
    // A pool whose size is a parameter lists no members: they are named by
    // number.
    expect(drawPaths(counting).map((d) => d.labels)).toEqual([["Word"], ["Die"], ["Far"]]);
    expect(countingMembers(counting, far)).toMatchObject({ kind: "indexed", numbered: true, size: null, members: [] });
    expect(countingMembers(counting, word)).toMatchObject({ kind: "types", ordered: true, members: [{ id: "a", label: "A" }, { id: "b", label: "B" }] });
    expect(countingMembers(counting, die).members.map((m) => m.label)).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(countingMembers(counting, die).ordered).toBe(false);
    const editor = {
      ...coin("uniform", {}),
      space: "counting",
      counting,
      outcomes: [],
      parameters: [{ id: "n", name: "n", value: "9" }],
      events: [
        { id: "e1", name: "B first", kind: "position", memberId: "b", position: "1", path: word },
        { id: "e2", name: "A six", kind: "includes", memberId: "5", path: die },
        { id: "e3", name: "Seven", kind: "includes", memberId: "6", path: die },
        // The ninth member of the pool of n, typed from 1; a number that is
        // not a whole number from 1 names nothing.
        { id: "e4", name: "Ninth", kind: "position", memberText: "9", memberId: memberKeyOfNumber("9"), position: "1", path: far },
        { id: "e5", name: "Zeroth", kind: "includes", memberText: "0", memberId: memberKeyOfNumber("0"), path: far },
      ],
      variables: [
        { id: "x1", name: "Sixes", kind: "occurrences", memberId: "5", path: die, values: {} },
        { id: "x2", name: "Score", kind: "memberSum", path: word, values: { a: { value: "1" }, b: { value: "0" } } },
        { id: "x3", name: "Ninths", kind: "occurrences", memberId: "8", path: far, values: {} },
        // No sum over members that cannot be listed.
        { id: "x4", name: "Far sum", kind: "memberSum", path: far, values: {} },
      ],
    };
    const built = probabilitySpecification(editor);
    expect(built.specification.events).toEqual([
      { id: "e1", name: "B first", expression: { kind: "primitive", path: word, predicate: { kind: "positionIs", position: 0, member: { typeId: "b" } } } },
      { id: "e2", name: "A six", expression: { kind: "primitive", path: die, predicate: { kind: "occurrences", member: { poolId: "faces", index: "5" }, comparison: "ge", bound: { kind: "literal", value: "1" } } } },
      { id: "e4", name: "Ninth", expression: { kind: "primitive", path: far, predicate: { kind: "positionIs", position: 0, member: { poolId: "many", index: "8" } } } },
    ]);
    expect(built.specification.variables).toEqual([
      { id: "x1", name: "Sixes", definition: { kind: "occurrences", path: die, member: { poolId: "faces", index: "5" } } },
      { id: "x2", name: "Score", definition: { kind: "memberSum", path: word, values: [{ member: { typeId: "a" }, inputId: "x2-a" }, { member: { typeId: "b" }, inputId: "x2-b" }] } },
      { id: "x3", name: "Ninths", definition: { kind: "occurrences", path: far, member: { poolId: "many", index: "8" } } },
    ]);
    expect(built.bindings.filter((b) => b.inputId.startsWith("x2-")).map((b) => b.binding.value)).toEqual(["1", "0"]);
    expect(probabilitySpecification(probabilityEditor(built.specification, built.bindings))).toEqual(built);
  });

  it("names a variable compared with a value, and the alternative a tagged choice takes, and reads them back", () => {
    const draw = (id, poolId) => ({ kind: "draw", id, poolId, length: { kind: "literal", value: "2" }, order: "unordered", repetition: "forbidden" });
    const counting = {
      kind: "countingInvestigation",
      name: "Snack",
      parameters: [],
      pools: [
        { kind: "named", id: "fruit", name: "Fruit", members: [{ id: "f1", label: "Apple" }, { id: "f2", label: "Pear" }] },
        { kind: "named", id: "nuts", name: "Nuts", members: [{ id: "n1", label: "Almond" }] },
      ],
      root: {
        kind: "product",
        id: "snack",
        parts: [
          { id: "day", label: "Day", choice: draw("dd", "fruit") },
          { id: "kind", label: "Kind", choice: { kind: "taggedUnion", id: "u", alternatives: [{ id: "sweet", label: "Sweet", choice: draw("ds", "fruit") }, { id: "salty", label: "Salty", choice: draw("dn", "nuts") }] } },
        ],
      },
    };
    const kind = [{ kind: "productPart", partId: "kind" }];
    expect(unionPaths(counting)).toEqual([{ path: kind, labels: ["Kind"], alternatives: [{ id: "sweet", label: "Sweet" }, { id: "salty", label: "Salty" }] }]);
    const editor = {
      ...coin("uniform", {}),
      space: "counting",
      counting,
      outcomes: [],
      parameters: [{ id: "a1", name: "t", value: "1" }],
      events: [
        { id: "e1", name: "Two apples", kind: "valueCompare", variableId: "x1", comparison: "ge", value: " 2 " },
        { id: "e2", name: "At least t", kind: "valueCompare", variableId: "x1", comparison: "gt", value: "", valueParameterId: "a1" },
        { id: "e3", name: "Salty", kind: "tagIs", path: kind, alternativeId: "salty" },
        // Incomplete: no value, an unknown variable, an unknown alternative.
        { id: "e4", name: "No value", kind: "valueCompare", variableId: "x1", comparison: "eq", value: " " },
        { id: "e5", name: "No variable", kind: "valueCompare", variableId: "gone", comparison: "eq", value: "1" },
        { id: "e6", name: "Bitter", kind: "tagIs", path: kind, alternativeId: "bitter" },
      ],
      variables: [
        { id: "x1", name: "Apples", kind: "occurrences", memberId: "f1", path: [{ kind: "productPart", partId: "day" }] },
        { id: "x2", name: "Salty", kind: "indicator", eventId: "e3" },
        // The indicator of an event that is dropped goes with it.
        { id: "x3", name: "Lost", kind: "indicator", eventId: "e5" },
      ],
    };
    const built = probabilitySpecification(editor);
    expect(built.specification.events).toEqual([
      { id: "e1", name: "Two apples", expression: { kind: "valueCompare", variableId: "x1", comparison: "ge", value: { kind: "literal", value: "2" } } },
      { id: "e2", name: "At least t", expression: { kind: "valueCompare", variableId: "x1", comparison: "gt", value: { kind: "parameter", parameterId: "a1" } } },
      { id: "e3", name: "Salty", expression: { kind: "tagIs", path: kind, alternativeId: "salty" } },
    ]);
    expect(built.specification.variables.map((v) => v.id)).toEqual(["x1", "x2"]);
    expect(probabilitySpecification(probabilityEditor(built.specification, built.bindings))).toEqual(built);
  });

  it("prepares a table only for a complete space of at most 256 outcomes", () => {
    const rows = (n) => Array.from({ length: n }, (_, i) => ({ outcome: [i] }));
    expect(preparedOutcomes("2", rows(2), (o) => `#${o[0]}`)).toEqual([
      { id: "o1", label: "#0" },
      { id: "o2", label: "#1" },
    ]);
    expect(preparedOutcomes("256", rows(256), String)).toHaveLength(256);
    expect(preparedOutcomes("257", rows(256), String)).toBeNull();
    expect(preparedOutcomes("300", rows(3), String)).toBeNull();
  });

  it("makes a grouped copy's groups equally likely with only the bindings it still reads", () => {
    const copy = {
      specification: {
        parameters: [],
        law: { kind: "relativeWeights", entries: [{ outcome: { id: "g1", kind: "atom" }, inputId: "w1" }] },
        variables: [{ id: "x", definition: { kind: "valueTable", entries: [{ outcome: { id: "g1", kind: "atom" }, inputId: "v1" }] } }],
      },
      bindings: [{ inputId: "w1" }, { inputId: "v1" }],
      sourceModel: { mode: "grouped" },
    };
    const equal = equallyLikely(copy);
    expect(equal.specification.law).toEqual({ kind: "uniform" });
    expect(equal.bindings).toEqual([{ inputId: "v1" }]);
    expect(equal.sourceModel).toEqual({ mode: "grouped" });
  });

  it("finds order groups only in a space that is one ordered draw", () => {
    const draw = (order) => ({ kind: "draw", id: "d", poolId: "p", length: { kind: "literal", value: "2" }, order, repetition: "forbidden" });
    expect(orderGroupable({ root: draw("ordered") })).toBe(true);
    expect(orderGroupable({ root: draw("unordered") })).toBe(false);
    expect(orderGroupable({ root: { kind: "constrained", id: "c", base: draw("ordered"), predicate: { kind: "all", terms: [] } } })).toBe(false);
    expect(orderGroupable({ root: { kind: "product", id: "x", parts: [{ id: "a", label: "A", choice: draw("ordered") }] } })).toBe(false);
  });
});

describe("a starting point chosen over what was written", () => {
  it("keeps the learner's own description and name, and takes the preset's outcomes and law", () => {
    const words = enTopics.probabilityEditorsWords;
    const typed = { ...startEditor("named", words), experiment: "roll a die", observed: "the face up" };
    const coins = restartEditor(typed, "coins", words);
    expect(coins).toEqual({ ...startEditor("coins", words), experiment: "roll a die", observed: "the face up" });
    // A name the learner gave stays; one the last starting point gave goes.
    const named = restartEditor({ ...typed, name: "My die" }, "weighted", words);
    expect(named).toMatchObject({ name: "My die", experiment: "roll a die", law: "relativeWeights" });
    expect(restartEditor(coins, "people", words)).toMatchObject({ name: startEditor("people", words).name, experiment: "roll a die", space: "counting" });
    // Nothing written: the preset as it stands.
    expect(restartEditor(startEditor("named", words), "coins", words)).toEqual(startEditor("coins", words));
    expect(restartEditor({ ...startEditor("named", words), experiment: "  " }, "coins", words)).toEqual(startEditor("coins", words));
  });
});

describe("conditions, claims and exact numbers", () => {
  it("sends no condition, one event, or every chosen event together, and reads them back", () => {
    expect(givenOf([])).toBeNull();
    expect(givenOf(["even", "even"])).toBe("even");
    const both = givenOf(["even", "big"]);
    expect(both).toEqual({ kind: "all", terms: [{ kind: "ref", eventId: "even" }, { kind: "ref", eventId: "big" }] });
    expect(givenIds(both)).toEqual(["even", "big"]);
    expect(givenIds(null)).toEqual([]);
  });

  it("builds each kind of claim with the current condition", () => {
    expect(probabilityClaim({ kind: "probability", eventId: "e", value: " 1/2 " }, "c")).toEqual({ kind: "probability", given: "c", eventId: "e", value: "1/2" });
    expect(probabilityClaim({ kind: "independence", leftEventId: "a", rightEventId: "b", holds: "false" }, null)).toEqual({ kind: "independence", given: null, leftEventId: "a", rightEventId: "b", holds: false });
    expect(probabilityClaim({ kind: "variance", variableId: "x", value: "35/12" }, null)).toMatchObject({ variableId: "x", value: "35/12" });
    // A value typed in the notebook's notation reaches the engine with a point.
    const pt = notationFor("pt");
    expect(probabilityClaim({ kind: "probability", eventId: "e", value: "0,5" }, null, pt)).toMatchObject({ value: "0.5" });
    expect(probabilityClaim({ kind: "expectation", variableId: "x", value: " 3,25 " }, null, pt)).toMatchObject({ value: "3.25" });
    expect(probabilityClaim({ kind: "probability", eventId: "e", value: "0.5" }, null, notationFor("en"))).toMatchObject({ value: "0.5" });
  });

  it("writes exact rationals as the service gave them", () => {
    expect(rationalText({ numerator: "1", denominator: "6" })).toBe("1/6");
    expect(rationalText({ numerator: "4", denominator: "1" })).toBe("4");
    expect(rationalLatex({ numerator: "-2", denominator: "5" })).toBe("-\\frac{2}{5}");
    expect(rationalLatex({ numerator: "7", denominator: "1" })).toBe("7");
  });
});

describe("seeded trials", () => {
  it("draws a seed of 32 lower-case hexadecimal characters from a UUID", () => {
    expect(newSeed(() => "0A1B2C3D-4E5F-4a6b-8c7d-0123456789AB")).toBe("0a1b2c3d4e5f4a6b8c7d0123456789ab");
    expect(isSeed(newSeed())).toBe(true);
    expect(isSeed("0123")).toBe(false);
  });

  it.each([
    ["0", 0],
    ["0012", 12],
    [12, 12],
    ["9007199254740991", 9007199254740991],
    ["9007199254740992", null],
    [9007199254740992, null],
    ["1.5", null],
    ["-1", null],
    [1.5, null],
    ["", null],
  ])("reads the trial index %j as %j", (given, read) => {
    expect(safeIndex(given)).toBe(read);
  });

  it("sends a recipe of exact integers, or names what is wrong", () => {
    const draft = { seed: SEED, startIndex: "0", requestedCount: "1000", measurements: [{ id: "e", kind: "event" }] };
    expect(recipeOf(draft, "c")).toEqual({ recipe: { seed: SEED, startIndex: 0, requestedCount: 1000, measurements: [{ id: "e", kind: "event" }], given: "c" } });
    expect(recipeOf({ ...draft, seed: "zz" }).error).toBe("seed");
    expect(recipeOf({ ...draft, requestedCount: "0" }).error).toBe("count");
    expect(recipeOf({ ...draft, requestedCount: "ten" }).error).toBe("count");
    expect(recipeOf({ ...draft, startIndex: "9007199254740992" }).error).toBe("range");
    expect(recipeOf({ ...draft, startIndex: "9007199254740991" }).error).toBe("range");
    expect(recipeOf({ ...draft, measurements: [] }).error).toBe("measure");
    const five = Array.from({ length: 5 }, (_, i) => ({ id: `e${i}`, kind: "event" }));
    expect(recipeOf({ ...draft, measurements: five }).recipe.measurements).toHaveLength(4);
  });

  it("continues a run from its end with the newly requested count", () => {
    const run = { id: "r1", status: "complete", recipe: { seed: SEED, startIndex: 0, requestedCount: 1000, measurements: [], given: "c" }, result: { completedCount: 1000, endIndex: 1000 } };
    expect(continuation(run, "500")).toEqual({ recipe: { seed: SEED, startIndex: 1000, requestedCount: 500, measurements: [], given: "c" }, continueRunId: "r1" });
    expect(continuation({ ...run, result: { endIndex: 9007199254740991 } }, "1").error).toBe("range");
    expect(continuation({ ...run, result: { endIndex: 2 ** 53 } }, "1").error).toBe("range");
    expect(continuation(run, "0").error).toBe("count");
    expect(replay(run)).toEqual({ recipe: run.recipe });
  });

  it("summarises a saved run and studies 1 to 10,000 finished trials as data", () => {
    const run = (status, completedCount) => ({ status, recipe: { seed: SEED, requestedCount: 20000 }, result: { completedCount } });
    expect(runSummary(run("complete", 1000))).toEqual({ completed: 1000, requested: 20000, status: "complete", seed: "01234567" });
    expect([0, 1, 10000, 10001].map((n) => studyable(run("canceled", n)))).toEqual([false, true, true, false]);
    expect(studyable(run("pending", 10))).toBe(false);
  });
});
