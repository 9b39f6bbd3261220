// Screenshots of the window for build/artifacts/, taken as Playwright's
// page.screenshot takes them (the text caret hidden, the fonts loaded first)
// but with the browser's fast PNG encoding: the looks tests write hundreds of
// them, and the default encoding, tuned for small files, took about three
// times the processor time for a picture nobody compares byte for byte.
import { writeFile } from "node:fs/promises";

const sessions = new WeakMap();

function sessionOf(page) {
  let session = sessions.get(page);
  if (!session) {
    session = page.context().newCDPSession(page);
    sessions.set(page, session);
  }
  return session;
}

// Writes the window's picture of `page`, as it shows now, to `file`.
export async function screenshot(page, file) {
  const session = await sessionOf(page);
  await page.evaluate(async () => {
    const element = document.activeElement;
    if (element?.style) {
      globalThis.__caret = { element, value: element.style.getPropertyValue("caret-color"), priority: element.style.getPropertyPriority("caret-color") };
      element.style.setProperty("caret-color", "transparent", "important");
    }
    await document.fonts.ready;
  });
  try {
    const { data } = await session.send("Page.captureScreenshot", { format: "png", optimizeForSpeed: true });
    await writeFile(file, Buffer.from(data, "base64"));
  } finally {
    await page.evaluate(() => {
      const caret = globalThis.__caret;
      delete globalThis.__caret;
      if (caret) caret.element.style.setProperty("caret-color", caret.value, caret.priority);
    });
  }
}
