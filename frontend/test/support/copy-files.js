// Copy files for the end-to-end tests: a copy made again with another
// account or store in it, and the received copies the copies place holds.
import { execFile } from "node:child_process";
import { readdir } from "node:fs/promises";
import path from "node:path";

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
