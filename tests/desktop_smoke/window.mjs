// Copies and exports in the real window: the window built with the script hook
// (the same window, page and service as lumaro), as the corrector and as the
// notebook, each start on a virtual display of its own, with fresh HOME and
// XDG folders. tests/desktop_smoke/window_page.js does a case's steps in the
// page as a learner does them and says what the page showed; this program
// makes what each case needs, starts the window with the case's file on its
// command line, and checks the folders afterwards. One case runs the notebook
// with its data folder on a small full disk of its own (a mount namespace, as
// the browser tests' full disk; skipped where it may not mount).
//
// The online service is the loopback fake of the browser tests
// (frontend/test/support/fake-accounts.js), whose online notebook is a test
// bridge standing for the service's store of the accounts' pages. A copy is
// made by a test bridge over the window's own data folder, signed in as the
// case's account, before the window starts.
//
//   node window.mjs --corrector PROGRAM --notebook PROGRAM --bridge PROGRAM --page FOLDER [CASE ...]
//
// CASE picks cases by a part of their names; LUMARO_WINDOW_SAID=1 prints what
// the page said in every case, passed or not. Exits 0 when every case passed,
// 77 (skipped) without Xvfb, 1 otherwise.
import { execFile, spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";

import { invoke as invokeBridge, startBridgeProgram } from "../../frontend/test/support/bridge-process.js";
import { CODE, startFakeAccounts } from "../../frontend/test/support/fake-accounts.js";
import { fillTheLog, kill, mountDisk, whyNoDisk } from "../../frontend/test/support/full-disk.js";

const HERE = import.meta.dirname;
const option = (name) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const programs = { corrector: option("corrector"), notebook: option("notebook") };
const BRIDGE = option("bridge");
const PAGE = option("page");
const picked = process.argv.slice(2).filter((word, at, all) => !word.startsWith("--") && !all[at - 1]?.startsWith("--"));
if (!programs.corrector || !programs.notebook || !BRIDGE || !PAGE) {
  console.error("usage: window.mjs --corrector PROGRAM --notebook PROGRAM --bridge PROGRAM --page FOLDER [CASE ...]");
  process.exit(2);
}
const XVFB = (process.env.PATH ?? "").split(":").map((folder) => path.join(folder, "Xvfb")).find((file) => existsSync(file));
if (!XVFB) {
  console.error("desktop_window: no Xvfb; skipped");
  process.exit(77);
}

// Every wait is a limit, never a pause: a slow machine only takes longer.
const SCALE = Math.max(1, Number(process.env.LUMARO_TIME_SCALE) || 1);
const CASE_LIMIT = 420_000 * SCALE;
const STEP_LIMIT = 240_000 * SCALE;

const WORDS = {
  pt: {
    language: "pt_BR:pt",
    locale: "pt-BR",
    other: "Entrar com outra conta",
    email: "Email",
    send: "Enviar o código",
    code: "Código de 6 algarismos",
    enter: "Entrar",
    inCopy: "Páginas na cópia",
    restoreOne: "Repor 1 página",
    entered: "1 página entrou",
    exported: "Isto é uma exportação de um caderno, não uma cópia",
    exportedNote: "fica onde está",
  },
  en: {
    language: "en_US:en",
    locale: "en-US",
    other: "Sign in with another account",
    email: "Email",
    send: "Send the code",
    code: "6-digit code",
    enter: "Sign in",
    inCopy: "Pages in the copy",
    restoreOne: "Restore 1 page",
    entered: "1 page came in",
    exported: "This is an export of one notebook, not a copy",
    exportedNote: "it stays where it is",
  },
};

// The corrector restores a copy that reaches it as the learner opens it with
// the application, whatever is set up and whether or not anyone is signed in
// (then after the sign-in), into the store the learner then sees; an export is
// told for what it is and stays where it is; the notebook interface says where
// copies are restored, takes none in, and says where its export went.
// `service`: "signed in" (the account's pages online), "signed out" (the
// service set up, the account known on the device) or "none".
const restore = (w) => [{ see: w.inCopy }, { press: w.restoreOne }, { see: w.entered }, { report: "notebooks" }];
const signIn = (w, email) => [
  { pressEither: [w.other], until: w.email },
  { fill: w.email, value: email },
  { press: w.send },
  { fill: w.code, value: CODE },
  { press: w.enter },
];
const CASES = [
  { name: "copy, signed in, pt", app: "corrector", language: "pt", service: "signed in", file: "copy", steps: (w) => restore(w) },
  {
    name: "copy, signed out, en",
    app: "corrector",
    language: "en",
    service: "signed out",
    file: "copy",
    steps: (w, email) => [...signIn(w, email), ...restore(w)],
  },
  { name: "copy, no service, pt", app: "corrector", language: "pt", service: "none", file: "copy", steps: (w) => restore(w) },
  // A file's name holding what a location reads otherwise still names that
  // file: the copy opens and enters.
  {
    name: "copy with every kind of character in its name, no service, en",
    app: "corrector",
    language: "en",
    service: "none",
    file: "copy",
    fileName: "notas #1, what? 100% caf%C3%A9 back\\slash\ttab\nline ação.lumaro",
    steps: (w) => restore(w),
  },
  { name: "export, signed in, pt", app: "corrector", language: "pt", service: "signed in", file: "export", steps: (w) => [{ see: w.exported }, { see: w.exportedNote }] },
  { name: "export, no service, en", app: "corrector", language: "en", service: "none", file: "export", steps: (w) => [{ see: w.exported }, { see: w.exportedNote }] },
  {
    name: "notebook: copy at start, then Journal › Export",
    app: "notebook",
    language: "en",
    service: "none",
    file: "copy",
    // A laptop's screen, shorter than the window's usual height.
    screen: [1280, 720],
    steps: () => [
      { see: "Copies are restored in the Lumaro corrector, in Me › Restore a copy" },
      { press: "Start thinking" },
      { press: "Journal" },
      { press: "Export" },
      { report: "toast" },
    ],
  },
];

function startXvfb([width, height]) {
  const child = spawn(XVFB, ["-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp", "-displayfd", "3"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const display = new Promise((resolve, reject) => {
    let said = "";
    child.stdio[3].on("data", (chunk) => {
      said += chunk;
      if (said.includes("\n")) resolve(`:${said.trim()}`);
    });
    child.once("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { child, display };
}

const startBridge = (args, env) => startBridgeProgram(BRIDGE, args, { env });

// A command to the bridge; a refusal is thrown as an error naming it.
const invoke = (address, command, args = {}) =>
  invokeBridge(address, command, args).catch((refusal) => {
    throw new Error(`${command}: ${JSON.stringify(refusal)}`);
  });

// Signs the bridge at `address` in to the fake online service.
async function signInBridge(address, email, locale) {
  await invoke(address, "account_send_code", { to: email, locale });
  const entered = await invoke(address, "account_sign_in", { to: email, code: CODE, deviceName: "Portátil", locale });
  if (entered?.ok !== true) throw new Error(`the sign-in was refused: ${JSON.stringify(entered)}`);
}

// The process's environment less what would reach outside services.
function baseEnvironment() {
  const env = { ...process.env };
  for (const name of Object.keys(env)) if (name.startsWith("LUMARO_")) delete env[name];
  return env;
}

// The device as the case has it, made by a bridge over the window's data
// folder: signed in as the case's account (or not) and, for a copy, a copy of
// one page made by that account, the page then deleted again so that
// restoring brings it in.
async function prepare(run, testCase, file) {
  const w = WORDS[testCase.language];
  const env = { ...baseEnvironment(), TMPDIR: run.scratch };
  if (testCase.service !== "none") env.LUMARO_SERVICE_URL = run.accounts.url;
  const args = ["--data", run.data, "--page", PAGE, "--interface", testCase.app, "--languages", w.locale];
  if (testCase.service !== "none") args.push("--notebooks", "here");
  const bridge = await startBridge(args, env);
  try {
    if (testCase.service !== "none") await signInBridge(bridge.address, run.email, w.locale);
    if (testCase.file === "copy") await makeCopy(bridge.address, file);
    if (testCase.service === "signed out") await invoke(bridge.address, "account_sign_out", {});
  } finally {
    await bridge.stop();
  }
}

async function makeCopy(address, file) {
  const made = await invoke(address, "create_notebook", { commandId: crypto.randomUUID(), title: "Álgebra", notation: "pt" });
  const notebookId = made.notebook.id;
  const opened = await invoke(address, "open_notebook", { notebookId });
  await invoke(address, "write_page", {
    commandId: crypto.randomUUID(),
    notebookId,
    expectedRevision: opened.notebook.revision,
    payload: { lines: ["2x + 3 = 7", "2x = 4", "x = 2"] },
  });
  const copy = await invoke(address, "copy_make", { day: "2026-12-31", id: crypto.randomUUID() });
  await copyFile(copy.path, file);
  await invoke(address, "delete_page", { notebookId });
}

// An export of one notebook as the notebook's Journal › Export writes it: a
// ZIP archive whose first entry is notebook.json.
async function makeExport(scratch, file) {
  const inside = await mkdtemp(path.join(scratch, "export-"));
  await writeFile(path.join(inside, "notebook.json"), '{"notebook":{}}');
  await new Promise((resolve, reject) =>
    execFile("zip", ["-0", "-q", "-X", file, "notebook.json"], { cwd: inside }, (error) => (error ? reject(error) : resolve())),
  );
  await rm(inside, { recursive: true, force: true });
}

// The copies received into the window's cache folder.
async function received(folder) {
  if (!existsSync(folder)) return [];
  return (await readdir(folder, { recursive: true })).filter((entry) => path.basename(entry).startsWith("lumaro-copia-recebida-"));
}

// Starts the window with `file` on its command line and waits for the page's
// last line; answers everything the page said.
async function runWindow(run, testCase, file, display) {
  const w = WORDS[testCase.language];
  const script = path.join(run.home, "page.js");
  const steps = testCase.steps(w, run.email);
  await writeFile(script, `window.__lumaroWindowCase = ${JSON.stringify({ steps, limit: STEP_LIMIT })};\n${await readFile(path.join(HERE, "window_page.js"), "utf8")}`);
  const env = {
    ...baseEnvironment(),
    DISPLAY: display,
    HOME: run.home,
    XDG_DATA_HOME: run.dataHome ?? path.join(run.home, "data"),
    XDG_CACHE_HOME: path.join(run.home, "cache"),
    XDG_CONFIG_HOME: path.join(run.home, "config"),
    XDG_RUNTIME_DIR: path.join(run.home, "runtime"),
    LANG: "C.UTF-8",
    LC_ALL: "C.UTF-8",
    LANGUAGE: w.language,
    LUMARO_WINDOW_BENCH_SCRIPT: script,
  };
  if (testCase.service !== "none") env.LUMARO_SERVICE_URL = run.accounts.url;
  // Inside the full disk's namespace when the case has one.
  const [program, ...before] = [...(run.through ?? []), programs[testCase.app]];
  const child = spawn(program, [...before, ...(file ? [file] : [])], { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  const said = [];
  let finish;
  const finished = new Promise((resolve) => (finish = resolve));
  for (const stream of [child.stdout, child.stderr]) {
    createInterface({ input: stream }).on("line", (line) => {
      output += `${line}\n`;
      const at = line.indexOf("desktop-window ");
      if (at < 0) return;
      const text = line.slice(at + "desktop-window ".length);
      said.push(text);
      if (text.startsWith("tell ")) run.told?.(text.slice("tell ".length));
      if (text === "done" || text.startsWith("failed")) finish();
    });
  }
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  const timer = setTimeout(finish, CASE_LIMIT);
  await Promise.race([finished, exited]);
  clearTimeout(timer);
  // The page closes the program; one that does not end is ended.
  let ended = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 60_000 * SCALE))]);
  if (!ended) {
    child.kill("SIGTERM");
    ended = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 30_000 * SCALE))]);
    if (!ended) child.kill("SIGKILL");
    ended = await exited;
  }
  return { said, output, ended };
}

async function runCase(testCase, number) {
  const home = await mkdtemp(path.join(tmpdir(), "lumaro-window-"));
  const scratch = await mkdtemp(path.join(tmpdir(), "lumaro-window-scratch-"));
  for (const sub of ["data", "cache", "config", "runtime"]) await mkdir(path.join(home, sub), { recursive: true, mode: 0o700 });
  const identifier = testCase.app === "corrector" ? "org.lumaro.app" : "org.lumaro.dev";
  const run = { home, scratch, data: path.join(home, "data", identifier), email: `learner${number}@escola.pt` };
  const cache = path.join(home, "cache", identifier);
  const faults = [];
  const screen = startXvfb(testCase.screen ?? [1600, 1000]);
  let online = null;
  try {
    if (testCase.service !== "none") {
      // The online notebook keeps the pages of the case's account: it signs in
      // to the fake as that account, with its pages kept in its own folder.
      run.accounts = await startFakeAccounts();
      online = await startBridge(
        ["--data", path.join(scratch, "online"), "--page", PAGE, "--interface", "corrector", "--notebooks", "here"],
        { ...baseEnvironment(), TMPDIR: path.join(scratch, "online-copies"), LUMARO_SERVICE_URL: run.accounts.url },
      );
      await mkdir(path.join(scratch, "online-copies"), { recursive: true });
      await signInBridge(online.address, run.email, WORDS[testCase.language].locale);
      run.accounts.state.notebook.address = online.address;
    }
    const file = path.join(home, testCase.fileName ?? (testCase.file === "copy" ? "A cópia da Ana.lumaro" : "Lumaro-n1-1767225600000000000.lumaro"));
    if (testCase.file === "export") await makeExport(scratch, file);
    if (testCase.app === "corrector") await prepare(run, testCase, file);
    else await writeFile(file, "the bytes of a copy");
    const bytes = await readFile(file);
    const sent = () => run.accounts?.state.notebook.commands.filter((command) => command === "copy_receive").length ?? 0;
    const sentBefore = sent();

    const { said, output, ended } = await runWindow(run, testCase, file, await screen.display);
    if (process.env.LUMARO_WINDOW_SAID) console.error(`desktop_window: ${testCase.name}: the page said\n    ${said.join("\n    ")}`);
    const last = said.find((line) => line === "done" || line.startsWith("failed")) ?? "";
    if (last !== "done") faults.push(`the page did not finish: ${last || said.at(-1) || "it said nothing"}`);
    if (ended.code !== 0) faults.push(`the window ended with ${ended.signal ?? ended.code}`);
    const leftOver = await received(cache);
    if (leftOver.length) faults.push(`a received copy is left in the cache folder: ${leftOver.join(", ")}`);
    if (!existsSync(file) || !(await readFile(file)).equals(bytes)) faults.push("the opened file did not stay as it was");

    if (testCase.app === "corrector" && testCase.file === "copy") {
      if (!said.includes("notebooks 1")) faults.push("the restored page is not among the pages the learner sees");
      if (testCase.service !== "none") {
        const held = await invoke(online.address, "list_notebooks", {});
        if (held.length !== 1) faults.push(`the online notebook holds ${held.length} pages, not the restored one`);
        if (sent() === sentBefore) faults.push("the copy was not sent up to the online notebook");
      }
    }
    if (testCase.file === "export" && sent() !== sentBefore) faults.push("something of the export was sent to the online service");
    if (testCase.app === "notebook") {
      const toast = said.find((line) => line.startsWith("toast Saved "));
      const name = toast?.match(/^toast Saved (Lumaro-[0-9a-f-]+-[0-9]+\.lumaro) in Downloads\.$/)?.[1];
      if (!name) faults.push(`the export did not say where it went: ${toast ?? "no toast"}`);
      else if (!existsSync(path.join(home, "Downloads", name))) faults.push(`the toast names ${name}, which is not in Downloads`);
      if (!said.includes("toast on the screen")) faults.push(`the toast is not on the screen: ${said.find((line) => line.startsWith("toast off")) ?? "not placed"}`);
    }
    if (faults.length) {
      faults.push(`the page said:\n    ${said.join("\n    ")}`);
      faults.push(`the window's last lines:\n    ${output.trim().split("\n").slice(-15).join("\n    ")}`);
    }
  } catch (error) {
    faults.push(error?.stack || String(error));
  } finally {
    await run.accounts?.stop();
    await online?.stop();
    screen.child.kill("SIGTERM");
    for (const folder of [home, scratch]) await rm(folder, { recursive: true, force: true }).catch(() => {});
  }
  return faults;
}

// The notebook on a full disk: its store's log holds more than the database
// takes in without room, so the window opens it read only and says so; a
// draft typed then waits, in words that name the disk and what to do, and
// once room is made (nothing pressed) it saves by itself and is in the store.
const NO_ROOM = "There is no room left on the disk.";
const REFUSED = "There is no room left on the disk, so this waits to save. Free some space on the disk: it saves by itself once there is room.";
const TYPED = "x + 2 = 5";
const FULL_DISK = {
  name: "notebook on a full disk: a draft saves by itself once there is room",
  app: "notebook",
  language: "en",
  service: "none",
  // The first start makes the notebook, with room on the disk.
  first: () => [{ press: "Start thinking" }, { fillAt: "#nb-expression", value: "x = 1" }, { see: "Draft saved" }],
  steps: () => [
    { see: NO_ROOM },
    { pressEither: ["Continue"], untilAt: "#nb-expression" },
    { fillAt: "#nb-expression", value: TYPED },
    { see: "Draft waiting to save." },
    { see: REFUSED },
    { tell: "room" },
    { gone: NO_ROOM },
    { see: "Draft saved" },
    { gone: "Draft waiting to save." },
  ],
};

async function runFullDiskCase(testCase, number) {
  const disk = await mountDisk();
  if (!disk) return { skipped: whyNoDisk() };
  const home = await mkdtemp(path.join(tmpdir(), "lumaro-window-"));
  for (const sub of ["data", "cache", "config", "runtime"]) await mkdir(path.join(home, sub), { recursive: true, mode: 0o700 });
  // The data folder on the small disk; the rest in HOME.
  const run = { home, dataHome: disk.data, through: disk.through, email: `learner${number}@escola.pt` };
  const data = path.join(disk.data, "org.lumaro.dev");
  const faults = [];
  const screen = startXvfb([1600, 1000]);
  const bridgeArgs = ["--data", data, "--page", PAGE, "--languages", "en-US", "--interface", "notebook"];
  try {
    const display = await screen.display;
    const first = await runWindow(run, { ...testCase, steps: testCase.first }, null, display);
    if (!first.said.includes("done")) faults.push(`the first start did not make the notebook: ${first.said.at(-1) ?? "it said nothing"}`);
    // More notebooks, so that the log holds more than the database's free
    // pages take; the disk fills, and the writer ends as a crash would.
    const writer = await disk.bridge(bridgeArgs, { program: BRIDGE, env: baseEnvironment() });
    await fillTheLog(writer, "More");
    await disk.fill();
    await kill(writer);
    run.told = (word) => {
      if (word === "room") disk.makeRoom();
    };
    const { said, output, ended } = await runWindow(run, testCase, null, display);
    if (process.env.LUMARO_WINDOW_SAID) console.error(`desktop_window: ${testCase.name}: the page said\n    ${said.join("\n    ")}`);
    const last = said.find((line) => line === "done" || line.startsWith("failed")) ?? "";
    if (last !== "done") faults.push(`the page did not finish: ${last || said.at(-1) || "it said nothing"}`);
    if (ended.code !== 0) faults.push(`the window ended with ${ended.signal ?? ended.code}`);
    if (said.some((line) => line.includes("The notebook store cannot currently be written."))) faults.push("the page gave the store's words, not the disk's");
    // The draft is in the store.
    const checker = await disk.bridge(bridgeArgs, { program: BRIDGE, env: baseEnvironment() });
    // (Continue opens the notebook last written, whichever it is.)
    const drafts = [];
    for (const one of await invoke(checker.address, "list_notebooks", {}))
      drafts.push((await invoke(checker.address, "open_notebook", { notebookId: one.id })).draftExpression);
    await checker.stop();
    if (!drafts.includes(TYPED)) faults.push(`no notebook holds the draft ${TYPED} (${drafts.filter(Boolean).join(", ")})`);
    if (faults.length) {
      faults.push(`the page said:\n    ${said.join("\n    ")}`);
      faults.push(`the window's last lines:\n    ${output.trim().split("\n").slice(-15).join("\n    ")}`);
    }
  } catch (error) {
    faults.push(error?.stack || String(error));
  } finally {
    screen.child.kill("SIGTERM");
    await disk.remove();
    await rm(home, { recursive: true, force: true }).catch(() => {});
  }
  return { faults };
}

let failed = 0;
const chosen = [...CASES, FULL_DISK].filter((testCase) => picked.length === 0 || picked.some((part) => testCase.name.includes(part)));
for (const [number, testCase] of chosen.entries()) {
  const started = Date.now();
  const outcome = testCase === FULL_DISK ? await runFullDiskCase(testCase, number + 1) : { faults: await runCase(testCase, number + 1) };
  const { faults = [] } = outcome;
  const took = `${Math.round((Date.now() - started) / 1000)} s`;
  if (outcome.skipped) {
    console.error(`desktop_window: ${testCase.name}: skipped (${outcome.skipped})`);
  } else if (faults.length) {
    failed += 1;
    console.error(`desktop_window: ${testCase.name}: FAILED (${took})\n  ${faults.join("\n  ")}`);
  } else {
    console.error(`desktop_window: ${testCase.name}: passed (${took})`);
  }
}
console.log(`${chosen.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
