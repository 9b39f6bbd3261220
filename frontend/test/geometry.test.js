// The readers and helpers of the function and construction screens, and the
// drag preview queue: at most one request in flight, each begun at least
// 34 ms after the previous one, only the latest generation drawn.
import { describe, expect, it } from "vitest";

import { PREVIEW_GAP_MS, PreviewQueue, TOOL_KINDS, boundText, domainLatex, domainSource, dragValue, dragValues, exprSource, equalScale, fits, givenLines, keptBounds, objectRecord, panned, parameterLines, readBounds, rowFault, validBounds, zoomed } from "../src/notebook/topics/geometry.js";
import { notationFor } from "../src/frame/notation.js";
import { revisionStart } from "../src/notebook/topics/GeometryScreen.jsx";
import { defaultTarget, givenPayload, offeredOperations, selectionKey, viewOperation } from "../src/notebook/topics/ConnectedScreen.jsx";

// A clock and timers the test moves by hand.
function fakeTime() {
  let now = 0;
  let timers = [];
  return {
    now: () => now,
    setTimeout: (fn, ms) => {
      const timer = { at: now + ms, fn };
      timers.push(timer);
      return timer;
    },
    clearTimeout: (timer) => {
      timers = timers.filter((t) => t !== timer);
    },
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        timers = timers.filter((t) => t !== due);
        now = due.at;
        due.fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}
const settle = async () => {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
};

// A preview service whose answers the test releases one by one.
function fakeService(clock) {
  const sent = [];
  let inFlight = 0;
  let most = 0;
  const send = (values, generation) => {
    inFlight += 1;
    most = Math.max(most, inFlight);
    return new Promise((resolve) => {
      sent.push({ values, generation, at: clock.now(), answer: () => { inFlight -= 1; resolve({ generation, values }); } });
    });
  };
  return { sent, send, most: () => most };
}

describe("drag previews", () => {
  it("keep at most one request in flight and begin each at least 34 ms after the previous one, with the latest values", async () => {
    const clock = fakeTime();
    const service = fakeService(clock);
    const drawn = [];
    const queue = new PreviewQueue({ send: service.send, onAnswer: (a) => drawn.push(a.generation), now: clock.now, setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout });
    // Two changes within 34 ms: one request, then one for the latest values.
    queue.push({ x: "1" });
    await settle();
    await clock.advance(10);
    queue.push({ x: "2" });
    queue.push({ x: "3" });
    await settle();
    expect(service.sent.map((s) => s.values)).toEqual([{ x: "1" }]);
    // The answer comes back quickly; the next request still waits for the gap.
    service.sent[0].answer();
    await settle();
    expect(service.sent).toHaveLength(1);
    await clock.advance(PREVIEW_GAP_MS - 10 - 1);
    expect(service.sent).toHaveLength(1);
    await clock.advance(1);
    expect(service.sent.map((s) => s.values)).toEqual([{ x: "1" }, { x: "3" }]);
    // A slow answer holds every later change back until it arrives.
    for (let i = 4; i < 10; i += 1) {
      queue.push({ x: String(i) });
      await clock.advance(20);
    }
    expect(service.sent).toHaveLength(2);
    service.sent[1].answer();
    await settle();
    expect(service.sent.map((s) => s.values)).toEqual([{ x: "1" }, { x: "3" }, { x: "9" }]);
    service.sent[2].answer();
    await clock.advance(100);
    expect(service.most()).toBe(1);
    const starts = service.sent.map((s) => s.at);
    for (let i = 1; i < starts.length; i += 1) expect(starts[i] - starts[i - 1]).toBeGreaterThanOrEqual(PREVIEW_GAP_MS);
    expect(service.sent.map((s) => s.generation)).toEqual([1, 2, 3]);
    // Every answer arrived while its generation was the latest one sent.
    expect(drawn).toEqual([1, 2, 3]);
  });

  it("draws nothing after the drag ends and sends nothing queued", async () => {
    const clock = fakeTime();
    const service = fakeService(clock);
    const drawn = [];
    const queue = new PreviewQueue({ send: service.send, onAnswer: (a) => drawn.push(a.generation), now: clock.now, setTimeout: clock.setTimeout, clearTimeout: clock.clearTimeout });
    queue.push({ x: "1" });
    await settle();
    queue.push({ x: "2" });
    await settle();
    queue.close();
    service.sent[0].answer();
    await clock.advance(100);
    expect(service.sent).toHaveLength(1);
    queue.push({ x: "3" });
    await clock.advance(100);
    expect(service.sent).toHaveLength(1);
    expect(drawn).toEqual([]);
  });
});

describe("typed lines", () => {
  it.each([
    ["a = 2\nb = 1/2", { givens: [{ symbolId: "a", value: "2" }, { symbolId: "b", value: "1/2" }] }],
    ["a = b = 1", { givens: [{ symbolId: "a", value: "b = 1" }] }],
    ["\n  \n", { givens: [] }],
    ["a 2", { error: "given" }],
    ["= 2", { error: "given" }],
  ])("given lines %j", (text, expected) => {
    expect(givenLines(text)).toEqual(expected);
  });

  it("reads parameter lines with R as the domain when absent, keeping the id of a known parameter", () => {
    expect(parameterLines("theta\nt: [0, 1]", [{ id: "k:parameter:t", name: "t" }])).toEqual({
      parameters: [
        { name: "theta", domain: "R" },
        { id: "k:parameter:t", name: "t", domain: "[0, 1]" },
      ],
    });
  });
});

describe("construction tools", () => {
  it("has seventeen tools whose references take only objects of the right type", () => {
    expect(TOOL_KINDS).toHaveLength(17);
    expect(fits("point", "midpoint")).toBe(true);
    expect(fits("point", "line")).toBe(false);
    expect(fits("line", "perpendicular")).toBe(true);
    expect(fits("circle", "circle")).toBe(true);
    expect(fits("figure", "circle")).toBe(true);
    expect(fits("figure", "vector")).toBe(false);
  });

  it("builds the object sent for a row and names what is missing", () => {
    const row = { kind: "intersection", label: " P ", fields: { first: "L", second: "C", branch: "" } };
    expect(rowFault(row)).toBeNull();
    expect(objectRecord(row, "p1")).toEqual({ id: "p1", label: "P", constructor: { kind: "intersection", first: "L", second: "C", branch: "" } });
    expect(rowFault({ kind: "circle", label: "c", fields: { centre: "A", radius: " " } })).toBe("radius");
    expect(rowFault({ kind: "freePoint", label: "", fields: { x: "1", y: "2" } })).toBe("label");
  });
});

describe("bounds and values", () => {
  const b = { left: -6, right: 6, bottom: -4, top: 4 };
  it("pans by a fraction of the view, zooms about the centre and widens to equal scales", () => {
    expect(panned(b, 0.5, -0.25)).toEqual({ left: 0, right: 12, bottom: -6, top: 2 });
    expect(zoomed(b, 0.5)).toEqual({ left: -3, right: 3, bottom: -2, top: 2 });
    const equal = equalScale(b, 640, 360);
    expect((equal.right - equal.left) / 640).toBeCloseTo((equal.top - equal.bottom) / 360);
  });

  // Typed bounds in each notation: kept when the graph can use them, else
  // the reason at the field that cannot be used.
  const pt = notationFor("pt");
  const en = notationFor("en");
  const typed = (patch) => ({ left: "-6", right: "6", bottom: "-4", top: "4", ...patch });
  it.each([
    ["pt", typed({ left: "-2,5", top: "0,75" }), { bounds: { left: -2.5, right: 6, bottom: -4, top: 0.75 } }],
    ["pt", typed({ right: "1 000" }), { bounds: { left: -6, right: 1000, bottom: -4, top: 4 } }],
    ["en", typed({ left: "-2.5", right: "\u22121" }), { bounds: { left: -2.5, right: -1, bottom: -4, top: 4 } }],
    ["en", typed({ left: "-2,5" }), { faults: { left: "number" } }],
    ["pt", typed({ left: "abc", bottom: "2,5,1" }), { faults: { left: "number", bottom: "number" } }],
    ["en", typed({ right: "1e309" }), { faults: { right: "limit" } }],
    ["en", typed({ top: "2e12", bottom: "-1000000000000" }), { faults: { top: "limit" } }],
    ["en", typed({ right: "-7" }), { faults: { right: "order" } }],
    ["pt", typed({ top: "-4" }), { faults: { top: "order" } }],
    ["en", typed({ left: "" }), { faults: { left: "empty" } }],
    ["pt", typed({ bottom: "   " }), { faults: { bottom: "empty" } }],
  ])("reads the bounds typed in %s: %j", (notation, texts, read) => {
    expect(readBounds(texts, notation === "pt" ? pt : en)).toMatchObject(read);
  });

  it("takes a plot's own limit: a sequence's view any finite bounds, each pair increasing", () => {
    const any = Number.MAX_VALUE;
    expect(readBounds(typed({ top: "2e12", bottom: "-1000000000000" }), en, any)).toEqual({ bounds: { left: -6, right: 6, bottom: -1e12, top: 2e12 } });
    expect(readBounds(typed({ right: "1e309" }), en, any)).toMatchObject({ faults: { right: "limit" } });
    expect(readBounds(typed({ right: "-7" }), en, any)).toMatchObject({ faults: { right: "order" } });
  });

  it("keeps the pair of bounds that can be used when the other pair cannot", () => {
    const current = { left: -6, right: 6, bottom: -4, top: 4 };
    expect(keptBounds(readBounds(typed({ left: "-3", right: "1e309", bottom: "-1", top: "1" }), en), current)).toEqual({ left: -6, right: 6, bottom: -1, top: 1 });
    expect(keptBounds(readBounds(typed({ left: "-3", top: "-5" }), en), current)).toEqual({ left: -3, right: 6, bottom: -4, top: 4 });
    expect(keptBounds(readBounds(typed({ left: "-3" }), en), current)).toEqual({ left: -3, right: 6, bottom: -4, top: 4 });
  });

  it("writes a bound back in the notebook's notation and keeps only bounds the graph can draw", () => {
    expect([boundText(-2.5, pt), boundText(-2.5, en), boundText(0.1 + 0.2, en), boundText(1e12, en)]).toEqual(["-2,5", "-2.5", "0.3", "1000000000000"]);
    for (const shown of ["-2,5", "-0,3", "-12"]) expect(readBounds(typed({ left: boundText(readBounds(typed({ left: shown }), pt).bounds.left, pt) }), pt).bounds.left).toBe(readBounds(typed({ left: shown }), pt).bounds.left);
    expect([validBounds({ left: -1e12, right: 1e12, bottom: -1, top: 1 }), validBounds({ left: 0, right: 2e12, bottom: -1, top: 1 }), validBounds({ left: 0, right: 1, bottom: 1, top: 1 })]).toEqual([true, false, false]);
  });

  it("moves a point's parameter when a coordinate is written as one, else its coordinates", () => {
    const params = new Set(["k:parameter:t"]);
    const onPath = { id: "C", constructor: { kind: "freePoint", x: { kind: "rational", value: { numerator: "0", denominator: "1" } }, y: { kind: "symbol", id: "k:parameter:t" } } };
    expect(dragValues(onPath, params, 0.4, 2.5)).toEqual({ "k:parameter:t": "5/2" });
    expect(dragValues({ id: "A", constructor: { kind: "freePoint", x: "1", y: "2" } }, params, 1.25, -2)).toEqual({ "@object:A:x": "5/4", "@object:A:y": "-2" });
  });

  it("writes a dragged coordinate as a reduced exact fraction", () => {
    expect([dragValue(1.5), dragValue(-0.07), dragValue(2.0001), dragValue(-0.001)]).toEqual(["3/2", "-7/100", "2", "0"]);
  });

  it("writes a domain as intervals", () => {
    const n = (v) => ({ kind: "rational", value: { numerator: String(v), denominator: "1" } });
    expect(domainLatex({ intervals: [{ lower: n(-4), upper: n(5), lowerClosed: true, upperClosed: true }], excludedPoints: [] })).toBe("[-4, 5]");
    expect(domainLatex({ intervals: [{ lower: null, upper: n(0), lowerClosed: false, upperClosed: false }] })).toBe("(-\\infty, 0)");
    expect(domainLatex({ intervals: [{ lower: null, upper: null, lowerClosed: false, upperClosed: false }] })).toBe("\\mathbb{R}");
  });
});

describe("a saved function written back for revision", () => {
  const n = (v) => ({ kind: "rational", value: { numerator: String(v), denominator: "1" } });
  it("writes its body and domains as text the service reads", () => {
    const spec = {
      name: "f",
      argument: "F:argument:x",
      body: { kind: "add", left: { kind: "integerPower", base: { kind: "symbol", id: "F:argument:x" }, exponent: 2 }, right: { kind: "negate", value: n(4) } },
      domain: { intervals: [{ lower: n(-3), upper: n(3), lowerClosed: true, upperClosed: true }], excludedPoints: [], periodicExclusions: [] },
      codomain: { intervals: [{ lower: null, upper: null, lowerClosed: false, upperClosed: false }], excludedPoints: [], periodicExclusions: [] },
    };
    expect(revisionStart(spec, { itemId: "F", versionId: "F1" })).toEqual({ name: "f", argument: "x", expression: "x^2 + (-4)", domain: "[-3, 3]", codomain: "R", replaceItem: { itemId: "F", versionId: "F1" } });
    expect(domainSource({ intervals: [{ lower: null, upper: n(0), lowerClosed: false, upperClosed: false }, { lower: n(1), upper: null, lowerClosed: true, upperClosed: false }] })).toBe("(-inf, 0);[1, inf)");
    expect(exprSource({ kind: "elementaryCall", function: "sqrt", argument: { kind: "divide", left: { kind: "symbol", id: "g:a" }, right: n(2) } })).toBe("sqrt(a / 2)");
    expect(exprSource({ kind: "applied" })).toBeNull();
  });
});

describe("connected group", () => {
  const catalogue = { operations: [{ id: "resolve" }, { id: "solve", arguments: ["targetSymbolId"] }, { id: "solve_system" }] };
  it("offers only the system solver for a system and every other operation for an item", () => {
    expect(offeredOperations(catalogue, { systemId: "s" })).toEqual(["solve_system"]);
    expect(offeredOperations(catalogue, null)).toEqual(["resolve", "solve"]);
  });

  it("targets the function's argument, else the first free scalar", () => {
    const group = {
      context: { symbols: [{ id: "g:a", role: "scalar" }, { id: "g:b", role: "scalar" }, { id: "g:x", role: "scalar" }], givenValues: [{ symbolId: "g:a" }] },
      scope: { bindings: [{ symbolId: "g:b" }] },
    };
    expect(defaultTarget(group, null)).toBe("g:x");
    expect(defaultTarget(group, { meaning: { payload: { kind: "functionSpec", argument: "f:argument:t" } } })).toBe("f:argument:t");
    expect([viewOperation("solutions", null, { meaning: { payload: { operator: "eq" } } }), viewOperation("solutions", null, { meaning: { payload: { operator: "lt" } } }), viewOperation("graph", { systemId: "s" }, null)]).toEqual(["solve", "solve_inequality", "solve_system"]);
  });

  it("takes a selection answered with or without its empty system for the same one, and a new member or lens for another", () => {
    const chosen = selectionKey({ scopeId: "g", itemId: "i", systemId: null }, "graph");
    expect(selectionKey({ scopeId: "g", itemId: "i" }, "graph")).toBe(chosen);
    expect([selectionKey({ scopeId: "g", itemId: "j" }, "graph"), selectionKey({ scopeId: "g", itemId: "i" }, "solutions"), selectionKey({ scopeId: "g", systemId: "i" }, "graph")]).not.toContain(chosen);
  });

  it("sends each non-empty given as an exact value, keeping its sources only when unchanged", () => {
    const saved = [{ symbolId: "g:a", value: { numerator: "2", denominator: "1" }, sources: [{ kind: "typed" }] }];
    expect(givenPayload({ "g:a": "2", "g:b": "", "g:c": "0.5" }, saved)).toEqual({
      givenValues: [
        { symbolId: "g:a", value: { numerator: "2", denominator: "1" }, sources: [{ kind: "typed" }] },
        { symbolId: "g:c", value: { numerator: "1", denominator: "2" }, sources: [] },
      ],
    });
    expect(givenPayload({ "g:a": "3" }, saved).givenValues[0].sources).toEqual([]);
    expect(givenPayload({ "g:a": "two" }, saved).error).toBeTruthy();
  });
});
