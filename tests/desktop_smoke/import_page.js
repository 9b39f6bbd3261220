// Run in the page of the real window by `desktop_smoke --import`: a new
// learner brings a photograph of a page into a notebook, as they would with
// the mouse (Start thinking, Pages, Add pages, a PNG chosen in the file
// dialog), through the window's own bridge. It writes what became of the
// import to the console, each line starting with "desktop-import ", and
// closes the program.
(() => {
  if (window.top !== window || window.__lumaroImport) return;
  window.__lumaroImport = true;
  const say = (line) => console.log(`desktop-import ${line}`);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const until = async (test, what, limit = 60000) => {
    const end = performance.now() + limit;
    for (;;) {
      const found = test();
      if (found) return found;
      if (performance.now() > end) throw new Error(`no ${what} within ${limit / 1000} s`);
      await sleep(50);
    }
  };
  const button = (label, root = document) =>
    [...root.querySelectorAll("button")].find((node) => node.textContent.trim() === label && !node.disabled);
  const tab = (prefix) => [...document.querySelectorAll('[role="tab"]')].find((node) => node.textContent.trim().startsWith(prefix));

  // A small page photograph: a PNG drawn on a canvas.
  const photograph = async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 320;
    canvas.height = 240;
    const pen = canvas.getContext("2d");
    pen.fillStyle = "#fdfdf8";
    pen.fillRect(0, 0, 320, 240);
    pen.fillStyle = "#1a1a1a";
    pen.font = "28px sans-serif";
    pen.fillText("2x + 3 = 7", 40, 120);
    const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
    return new File([blob], "page-linear.png", { type: "image/png" });
  };

  async function main() {
    await until(() => button("Start thinking"), "desk");
    button("Start thinking").click();
    await until(() => tab("Pages"), "Pages tab");
    tab("Pages").click();
    await until(() => button("Add pages"), "Add pages");
    button("Add pages").click();
    const dialog = await until(() => document.querySelector('[role="dialog"]'), "capture dialog");
    const input = await until(() => dialog.querySelector('[data-testid="page-files"]'), "file field");
    const chosen = new DataTransfer();
    chosen.items.add(await photograph());
    input.files = chosen.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
    const outcome = await until(() => {
      const text = dialog.innerText;
      if (/page-linear\.png saved/.test(text)) return "saved";
      if (/page-linear\.png was not saved/.test(text)) return `failed: ${text.replace(/\s+/g, " ").slice(0, 400)}`;
      return null;
    }, "outcome of the import");
    say(outcome);
    const listed = await window.__LUMARO_SHELL__.invoke("list_notebooks", { args: {} });
    const notebookId = Array.isArray(listed) ? listed[0]?.id : null;
    const imports = notebookId ? await window.__LUMARO_SHELL__.invoke("list_page_imports", { args: { notebookId } }) : null;
    say(`unfinished imports: ${Array.isArray(imports) ? imports.length : "unknown"}`);
  }

  const close = () => window.__LUMARO_SHELL__?.invoke("finish_close", {}).catch(() => {});
  main().then(close, (error) => {
    say(`failed: ${error?.message || error}`);
    close();
  });
})();
