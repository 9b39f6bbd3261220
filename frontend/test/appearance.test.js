import { describe, expect, it } from "vitest";

import { applyAppearance, createAppearanceSetting } from "../src/corrector/common/appearance.js";

function memoryStorage(initial = {}, { refuse = false } = {}) {
  const values = new Map(Object.entries(initial));
  return {
    values,
    getItem: (key) => (values.has(key) ? values.get(key) : null),
    setItem: (key, value) => {
      if (refuse) throw new Error("quota");
      values.set(key, String(value));
    },
    removeItem: (key) => {
      if (refuse) throw new Error("quota");
      values.delete(key);
    },
  };
}

function fakeWindow(prefersDark) {
  const handlers = new Set();
  const query = {
    matches: prefersDark,
    addEventListener: (_, handler) => handlers.add(handler),
    removeEventListener: (_, handler) => handlers.delete(handler),
  };
  const attributes = new Map();
  const root = { style: {}, setAttribute: (name, value) => attributes.set(name, value) };
  return {
    handlers,
    mode: () => attributes.get("data-color-mode"),
    scheme: () => root.style.colorScheme,
    switchSystem(dark) {
      query.matches = dark;
      for (const handler of handlers) handler();
    },
    matchMedia: () => query,
    document: { documentElement: root },
  };
}

describe("appearance setting", () => {
  it.each([
    [{}, "system"],
    [{ "lumaro-appearance": "dark" }, "dark"],
    [{ "lumaro-appearance": "light" }, "light"],
    [{ "lumaro-appearance": "Dark" }, "system"],
    [{ "lumaro-appearance": "" }, "system"],
  ])("at load %j reads as %s", (stored, expected) => {
    expect(createAppearanceSetting(memoryStorage(stored)).get()).toBe(expected);
  });

  it("stores light and dark, removes the key for system, and notifies", () => {
    const storage = memoryStorage();
    const store = createAppearanceSetting(storage);
    const seen = [];
    store.subscribe(() => seen.push(store.get()));
    store.set("dark");
    expect(storage.values.get("lumaro-appearance")).toBe("dark");
    store.set("system");
    expect(storage.values.has("lumaro-appearance")).toBe(false);
    expect(seen).toEqual(["dark", "system"]);
    expect(() => store.set("sepia")).toThrow(TypeError);
    expect(store.get()).toBe("system");
  });

  it("a refusing storage keeps the setting for the page", () => {
    const store = createAppearanceSetting(memoryStorage({}, { refuse: true }));
    store.set("light");
    expect(store.get()).toBe("light");
  });

  it("the applier follows the system while the setting is system, and only then", () => {
    const win = fakeWindow(false);
    const store = createAppearanceSetting(memoryStorage());
    const stop = applyAppearance(store, win);
    expect([win.mode(), win.scheme()]).toEqual(["light", "light"]);
    win.switchSystem(true);
    expect(win.mode()).toBe("dark");
    store.set("light");
    expect(win.mode()).toBe("light");
    win.switchSystem(true);
    expect(win.mode()).toBe("light");
    store.set("system");
    expect(win.mode()).toBe("dark");
    stop();
    win.switchSystem(false);
    expect(win.mode()).toBe("dark");
    expect(win.handlers.size).toBe(0);
  });
});
