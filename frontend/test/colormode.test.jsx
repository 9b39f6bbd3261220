// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  localStorage.clear();
  vi.resetModules();
});

async function showToggle() {
  const { useColorMode } = await import("../src/use-color-mode.js");
  const seen = [];
  function Toggle() {
    const { colorMode, toggleColorMode } = useColorMode();
    seen.push(colorMode);
    return (
      <button type="button" onClick={toggleColorMode}>
        {colorMode}
      </button>
    );
  }
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(<Toggle />));
  return { container, root, seen };
}

describe("notebook colour mode", () => {
  it("is stored as soon as a component that uses it is shown, and toggles without transitions", async () => {
    localStorage.setItem("lumaro-color-mode", "dark");
    const { container, root } = await showToggle();
    const rootElement = document.documentElement;
    expect(rootElement.getAttribute("data-color-mode")).toBe("dark");
    expect(localStorage.getItem("lumaro-color-mode")).toBe("dark");

    const changing = [];
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        if (record.attributeName === "data-color-mode-changing") changing.push("changing");
        if (record.attributeName === "data-color-mode") changing.push("mode");
      }
    });
    observer.observe(rootElement, { attributes: true, attributeOldValue: true });
    await act(async () => container.querySelector("button").click());
    await Promise.resolve();
    observer.disconnect();
    expect(rootElement.getAttribute("data-color-mode")).toBe("light");
    expect(rootElement.style.colorScheme).toBe("light");
    expect(localStorage.getItem("lumaro-color-mode")).toBe("light");
    expect(container.textContent).toBe("light");
    // The mode changes between setting and removing the mark that turns
    // transitions off.
    expect(changing).toEqual(["changing", "mode", "changing"]);
    expect(rootElement.hasAttribute("data-color-mode-changing")).toBe(false);
    act(() => root.unmount());
  });

  it("follows a change stored by another window", async () => {
    const { container, root } = await showToggle();
    await act(async () => {
      window.dispatchEvent(new StorageEvent("storage", { key: "lumaro-color-mode", newValue: "dark" }));
    });
    expect(document.documentElement.getAttribute("data-color-mode")).toBe("dark");
    expect(container.textContent).toBe("dark");
    await act(async () => {
      window.dispatchEvent(new StorageEvent("storage", { key: "lumaro-color-mode", newValue: "sepia" }));
    });
    expect(container.textContent).toBe("dark");
    act(() => root.unmount());
  });
});
