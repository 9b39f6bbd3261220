// Copy files for the end-to-end tests: a corrector with no online service
// whose copies place is a folder of its own, a copy made again with another
// account or store in it, and the received copies the copies place holds.
import { execFile } from "node:child_process";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import { CHROMIUM, FLAGS, pageFolder, startBridge } from "./bridge.js";

// For the tests of the describe block it is called in: a bridge of the
// corrector in both languages with no online service, over a data folder and
// a TMPDIR (the copies place) of its own, and a browser. Answers the object
// that holds them (`data`, `temporary`, `bridge`, `browser`) once the block's
// tests run; all is put away after them.
export function correctorWithoutService() {
  const own = {};
  beforeAll(async () => {
    own.data = await mkdtemp(path.join(tmpdir(), "lumaro-data-"));
    own.temporary = await mkdtemp(path.join(tmpdir(), "lumaro-tmp-"));
    const { LUMARO_SERVICE_URL: _unused, ...noService } = process.env;
    own.bridge = await startBridge(["--data", own.data, "--page", pageFolder(), "--languages", "pt-BR,en-US", "--interface", "corrector"], {
      env: { ...noService, TMPDIR: own.temporary },
    });
    own.browser = await chromium.launch({ executablePath: CHROMIUM, args: FLAGS, headless: true });
  });
  afterAll(async () => {
    await own.browser?.close();
    await own.bridge?.stop();
    for (const folder of [own.data, own.temporary]) if (folder) await rm(folder, { recursive: true, force: true });
  });
  return own;
}

// A copy file made again from `source` with its first entry's account and
// store changed, every other entry as it was (so that it still proves whole).
export async function variantOf(source, file, { account, shown, store }) {
  const script = [
    "import json, sys, zipfile",
    "source, out, account, shown, store = sys.argv[1:]",
    "with zipfile.ZipFile(source) as z: entries = [(i.filename, z.read(i.filename)) for i in z.infolist()]",
    "first = json.loads(entries[0][1])",
    "first['account'] = {'id': account, 'shown': shown}",
    "if store: first['store'] = int(store)",
    "entries[0] = (entries[0][0], json.dumps(first, separators=(',', ':'), ensure_ascii=False).encode())",
    "with zipfile.ZipFile(out, 'w', zipfile.ZIP_STORED) as z:",
    "    for name, data in entries: z.writestr(name, data)",
  ].join("\n");
  await new Promise((resolve, reject) =>
    execFile("python3", ["-c", script, source, file, account, shown, store ? String(store) : ""], (error) => (error ? reject(error) : resolve())),
  );
  return file;
}

// The copies received into the copies place under `folder` (TMPDIR).
export async function receivedIn(folder) {
  const found = [];
  for (const entry of await readdir(folder, { recursive: true })) if (path.basename(entry).startsWith("lumaro-copia-recebida-")) found.push(entry);
  return found;
}
