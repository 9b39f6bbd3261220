// The learner's pages list: its state lines, filters, weekly grouping and the
// numbered reloads of the one shared list.
import { describe, expect, it } from "vitest";

import { createPageList, groupByWeek, lastFaultPage, passes, stateLine, weekStart } from "../src/corrector/pages/list.js";
import pt from "../src/corrector/words/screens-pt-BR.js";
import en from "../src/corrector/words/screens-en.js";

const page = (id, updatedAt, verdict, extra = {}) => ({ notebookId: id, updatedAt, ...(verdict ? { verdict } : {}), ...extra });

describe("the state line", () => {
  it.each([
    [page("a", "", null), "Ainda não lida", "open"],
    [page("a", "", { code: "clean" }, { statements: true }), "Só enunciados", "given"],
    [page("a", "", { code: "fault_carried", line: 2 }, { number: 3 }), "Erro na linha 3", "wrong"],
    [page("a", "", { code: "fault_last", line: 0 }, { number: 1 }), "Erro na linha 1", "wrong"],
    [page("a", "", { code: "fault_returned" }, { number: 4 }), "Erro na linha 4", "wrong"],
    [page("a", "", { code: "faults", wrong: 2 }, { number: 2 }), "2 erros · o primeiro na linha 2", "wrong"],
    [page("a", "", { code: "faults", wrong: 1 }, { number: 5 }), "1 erro · o primeiro na linha 5", "wrong"],
    [page("a", "", { code: "clean" }), "Sem erros", "right"],
    [page("a", "", { code: "answer_holds", unchecked: 2 }), "Sem erros · 2 linhas por conferir", "right"],
    [page("a", "", { code: "clean_in_part", unchecked: 1 }), "Sem erros · 1 linha por conferir", "right"],
    [page("a", "", { code: "result_holds", unchecked: 0 }), "Sem erros", "right"],
    [page("a", "", { code: "empty" }), "Sem linhas de matemática", "open"],
    [page("a", "", { code: "none_checked" }), "Por conferir", "open"],
  ])("%j reads “%s”", (summary, text, tone) => {
    expect(stateLine(summary, pt.stateWords)).toEqual({ text, tone });
  });

  it("counts in the table's language", () => {
    expect(stateLine(page("a", "", { code: "faults", wrong: 1 }, { number: 2 }), en.stateWords).text).toBe("1 mistake · the first on line 2");
    expect(stateLine(page("a", "", { code: "answer_holds", unchecked: 3 }), en.stateWords).text).toBe("No mistakes · 3 lines to check");
  });
});

describe("filters", () => {
  const pages = [
    page("unread", "", null),
    ...["fault_carried", "fault_last", "fault_returned", "faults"].map((code) => page(code, "", { code })),
    ...["clean", "answer_holds", "result_holds", "clean_in_part"].map((code) => page(code, "", { code })),
    page("empty", "", { code: "empty" }),
    page("none_checked", "", { code: "none_checked" }),
  ];
  const shown = (filter) => pages.filter((entry) => passes(entry, filter)).map((entry) => entry.notebookId);

  it("sort pages by their verdict", () => {
    expect(shown("all")).toHaveLength(pages.length);
    expect(shown("faults")).toEqual(["fault_carried", "fault_last", "fault_returned", "faults"]);
    expect(shown("clean")).toEqual(["clean", "answer_holds", "result_holds", "clean_in_part"]);
    expect(shown("unread")).toEqual(["unread"]);
  });
});

describe("weekly grouping", () => {
  // Wednesday 14 January 2026, 10:00 local time.
  const now = new Date(2026, 0, 14, 10, 0).getTime();
  const at = (...parts) => new Date(...parts).toISOString();

  it("weeks start on Monday at local midnight", () => {
    expect(weekStart(now)).toBe(new Date(2026, 0, 12, 0, 0).getTime());
    // A Sunday belongs to the week that started six days before.
    expect(weekStart(new Date(2026, 0, 18, 23, 59).getTime())).toBe(new Date(2026, 0, 12).getTime());
    expect(weekStart(new Date(2026, 0, 12, 0, 0).getTime())).toBe(new Date(2026, 0, 12).getTime());
  });

  it("puts Monday 00:00 in this week and Sunday 23:59 before it", () => {
    const pages = [
      page("monday", at(2026, 0, 12, 0, 0), null),
      page("sunday", at(2026, 0, 11, 23, 59), null),
      page("today", at(2026, 0, 14, 9, 0), null),
      page("unknown", "not a time", null),
    ];
    const { thisWeek, earlier } = groupByWeek(pages, now);
    expect(thisWeek.map((entry) => entry.notebookId)).toEqual(["monday", "today"]);
    expect(earlier.map((entry) => entry.notebookId)).toEqual(["sunday", "unknown"]);
  });

  it("finds the most recently changed page left with a mistake", () => {
    const pages = [
      page("old-fault", at(2026, 0, 1), { code: "faults" }),
      page("new-clean", at(2026, 0, 13), { code: "clean" }),
      page("new-fault", at(2026, 0, 12), { code: "fault_last" }),
    ];
    expect(lastFaultPage(pages).notebookId).toBe("new-fault");
    expect(lastFaultPage([pages[1]])).toBeNull();
  });
});

describe("the shared list", () => {
  const deferred = () => {
    let resolve;
    let reject;
    const promise = new Promise((yes, no) => {
      resolve = yes;
      reject = no;
    });
    return { promise, resolve, reject };
  };

  it("keeps the newest load's answer even when an older one answers later", async () => {
    const answers = [deferred(), deferred()];
    let calls = 0;
    const list = createPageList(() => answers[calls++].promise);
    const first = list.reload();
    const second = list.reload();
    answers[1].resolve([page("second", "2026-01-02T00:00:00Z", null)]);
    await second;
    answers[0].resolve([page("first", "2026-01-01T00:00:00Z", null)]);
    await first;
    expect(list.get().pages.map((entry) => entry.notebookId)).toEqual(["second"]);
    expect(list.get().loading).toBe(false);
  });

  it("sorts newest first, loads once on first use, keeps its list when a load fails and drops a removed page", async () => {
    let calls = 0;
    let fail = false;
    const list = createPageList(async () => {
      calls += 1;
      if (fail) throw { code: "storage_error" };
      return [page("a", "2026-01-01T00:00:00Z", null), page("b", "2026-01-03T00:00:00Z", null), { broken: true }];
    });
    list.ensure();
    list.ensure();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls).toBe(1);
    expect(list.get().pages.map((entry) => entry.notebookId)).toEqual(["b", "a"]);
    fail = true;
    await list.reload();
    expect(list.get().pages.map((entry) => entry.notebookId)).toEqual(["b", "a"]);
    list.remove("b");
    expect(list.get().pages.map((entry) => entry.notebookId)).toEqual(["a"]);
  });

  it("a first load that fails shows an empty list rather than waiting for ever", async () => {
    const list = createPageList(() => Promise.reject(new Error("down")));
    await list.reload();
    expect(list.get()).toEqual({ pages: [], loading: false });
  });
});
