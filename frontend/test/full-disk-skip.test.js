// Where no file system can be mounted (an ordinary user, whom unshare -m
// refuses), the full-disk tests' disk is not made and the skip says why, in
// the run's output and in the reason the tests are skipped with.
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, expect, it, vi } from "vitest";

import { mountDisk, whyNoDisk } from "./support/full-disk.js";

const folders = [];
afterEach(() => {
  vi.unstubAllEnvs();
  vi.restoreAllMocks();
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

it("says the full-disk tests need root where unshare -m is refused", async () => {
  const bin = mkdtempSync(path.join(tmpdir(), "lumaro-no-unshare-"));
  folders.push(bin);
  writeFileSync(path.join(bin, "unshare"), "#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n");
  chmodSync(path.join(bin, "unshare"), 0o755);
  vi.stubEnv("PATH", `${bin}:${process.env.PATH}`);
  const warned = vi.spyOn(console, "warn").mockImplementation(() => {});
  expect(await mountDisk()).toBeNull();
  expect(whyNoDisk()).toMatch(/^needs root .*unshare -m.*\(unshare: unshare failed: Operation not permitted\)$/);
  expect(warned).toHaveBeenCalledWith(`full disk: skipped: ${whyNoDisk()}`);
});
