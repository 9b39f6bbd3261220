// @vitest-environment happy-dom
// The notebook interface's groups are fetched while the shell is asked, but
// their word tables are built in the languages the shell's answer names: a
// group evaluated before the answer would have taken the browser's languages
// instead (American English here) for good.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";

import { SHELL_OBJECT } from "../src/frame/client.js";
import { askShell, InterfaceChooser } from "../src/frame/InterfaceChooser.jsx";

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

afterEach(() => {
  delete window[SHELL_OBJECT];
});

it("the desk speaks the language of the shell's answer, not the browser's", async () => {
  let answer;
  const status = new Promise((resolve) => (answer = resolve));
  const shell = {
    invoke(name) {
      if (name === "startup_status") return status;
      if (name === "list_notebooks") return Promise.resolve([]);
      return Promise.reject({ code: "unknown_command", message: name });
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, SHELL_OBJECT, { value: shell, configurable: true });
  expect(navigator.language).toMatch(/^en/);

  // As the entry module does: the shell is asked before the first render.
  askShell();
  const container = document.createElement("div");
  document.body.append(container);
  const root = createRoot(container);
  await act(async () => root.render(<InterfaceChooser />));
  // Time enough for a group loaded before the answer to be evaluated.
  await act(async () => new Promise((resolve) => setTimeout(resolve, 2000)));
  await act(async () => {
    answer({ status: "ready", interface: "notebook", platform: "linux", languages: ["en-GB"] });
  });
  for (let round = 0; round < 250 && !container.querySelector(".nb-desk"); round += 1) {
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
  }
  // The notebook's table with its British overlay, built once for the page.
  expect((await import("../src/use-color-mode.js")).inkWords.eraser).toBe("Use rubber");
  expect(document.documentElement.lang).toBe("en-GB");
  // The groups loaded after the list bring KaTeX, whose first evaluation warns
  // on this DOM (it has no standards mode); a warning printed after the file
  // ends breaks the run, so the module is evaluated here.
  await act(async () => {
    await import("katex");
  });
  act(() => root.unmount());
  container.remove();
});
