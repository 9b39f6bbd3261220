// Whether the compiler cache can answer one preset's build from another's:
// `./lumaro.sh run notebook` after `./lumaro.sh run` should compile only what
// differs between the corrector and the notebook interface, the one source
// that takes the application identifier.
//
//   node tools/preset-cache-check.mjs <source folder> <build folder> <build folder> [--differ=PATH]...
//       compares the compile commands of two configured build folders
//   node tools/preset-cache-check.mjs --configure <source folder> <scratch folder> [--differ=PATH]...
//       configures the presets "app" and "notebook" into <scratch>/app and
//       <scratch>/notebook first (nothing is compiled), then compares them
//
// Each command is read as ccache reads it under ./lumaro.sh's settings
// (CCACHE_BASEDIR the checkout, CCACHE_NOHASHDIR on): the paths of its path
// options and its input under the checkout are rewritten relative to the
// folder it runs in, the output and dependency-file options left out. Two
// commands hash alike when what is left is the same and so are the contents
// of the files of the build folder they read that exist once configured: the
// input (a unity batch, a generated source), the headers given by -include
// (the precompiled headers' prefix) and the files under include folders of
// the build folder. Prints how many of the commands hash alike; exits 1 when
// one differs that is not named by --differ (a path relative to the source
// folder: the sources expected to differ) or when one folder compiles a
// source the other does not.
//
// A checkout reached through a symbolic link gives the same answer as through
// its own path: ccache resolves the links of its base folder and of the
// paths it rewrites, and so is every path here (the folders given, each
// command's folder and the paths of its options) before it is compared.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, realpathSync, statSync } from "node:fs";
import path from "node:path";

// The path with its symbolic links resolved, as far as it exists (a file the
// build has yet to make keeps the rest of its path as written).
function real(p) {
  const absolute = path.resolve(p);
  if (existsSync(absolute)) return realpathSync(absolute);
  const parent = path.dirname(absolute);
  return parent === absolute ? absolute : path.join(real(parent), path.basename(absolute));
}

const args = process.argv.slice(2);
const expected = new Set(args.filter((a) => a.startsWith("--differ=")).map((a) => a.slice("--differ=".length)));
const positional = args.filter((a) => !a.startsWith("--differ="));
let source, folders;
if (positional[0] === "--configure") {
  if (!positional[1] || !positional[2]) usage();
  source = real(positional[1]);
  const scratch = real(positional[2]);
  folders = ["app", "notebook"].map((preset) => {
    const folder = path.join(scratch, preset);
    execFileSync("cmake", ["-S", source, "--preset", preset, "-B", folder], { stdio: ["ignore", "ignore", "inherit"] });
    return real(folder);
  });
} else {
  if (positional.length !== 3) usage();
  source = real(positional[0]);
  folders = positional.slice(1).map(real);
}

function usage() {
  console.error(
    "usage: node tools/preset-cache-check.mjs <source> <build folder> <build folder> [--differ=PATH]...\n" +
      "       node tools/preset-cache-check.mjs --configure <source> <scratch folder> [--differ=PATH]...",
  );
  process.exit(2);
}

const inside = (folder, file) => file === folder || file.startsWith(folder + path.sep);

// The arguments of a command line as the shell would split it (CMake quotes
// with double quotes and escapes with backslashes).
function split(command) {
  const words = [];
  let word = null;
  for (let i = 0; i < command.length; ++i) {
    const c = command[i];
    if (c === " " || c === "\t") {
      if (word !== null) words.push(word), (word = null);
    } else if (c === "\\" && i + 1 < command.length) word = (word ?? "") + command[++i];
    else if (c === '"') {
      word = word ?? "";
      for (++i; i < command.length && command[i] !== '"'; ++i)
        word += command[i] === "\\" && i + 1 < command.length ? command[++i] : command[i];
    } else word = (word ?? "") + c;
  }
  if (word !== null) words.push(word);
  return words;
}

const pathOptions = ["-I", "-isystem", "-iquote", "-idirafter", "-include", "-imacros", "-c"];
const droppedOptions = ["-o", "-MF", "-MT", "-MQ"];

// A compile command as ccache hashes it, with the build-folder files it reads
// that can be compared before anything is built.
function read(folder) {
  const file = path.join(folder, "compile_commands.json");
  if (!existsSync(file)) {
    console.error(`preset-cache-check: ${file} is missing (configure the folder first)`);
    process.exit(2);
  }
  const commands = new Map();
  for (const entry of JSON.parse(readFileSync(file, "utf8"))) {
    const cwd = real(entry.directory);
    const relative = (p) => {
      if (!path.isAbsolute(p)) return p;
      const resolved = real(p);
      return inside(source, resolved) ? path.relative(cwd, resolved) || "." : p;
    };
    const words = entry.arguments ?? split(entry.command);
    const hashed = [];
    const read = [];
    for (let i = 0; i < words.length; ++i) {
      const word = words[i];
      if (droppedOptions.includes(word)) {
        ++i;
        continue;
      }
      if (word === "-MD" || word === "-MMD") continue;
      const option = pathOptions.find((o) => word === o || (o.length === 2 && word.startsWith(o)));
      if (option) {
        const given = word === option ? words[++i] : word.slice(option.length);
        const absolute = real(path.resolve(cwd, given));
        if (inside(folder, absolute)) read.push({ option, absolute });
        hashed.push(option, relative(given));
        continue;
      }
      if (i > 0 && !word.startsWith("-") && /\.(c|cc|cpp|cxx)$/.test(word)) {
        hashed.push(relative(word));
        continue;
      }
      hashed.push(word);
    }
    const input = real(path.resolve(cwd, entry.file));
    if (inside(folder, input) && !read.some((r) => r.absolute === input)) read.push({ option: "-c", absolute: input });
    // Keyed by what it compiles: its input, relative to its own folder
    // when generated there, else to the source folder.
    const key = inside(folder, input) ? path.relative(folder, input) : path.relative(source, input);
    commands.set(key, { key, cwd, hashed, read, folder });
  }
  return commands;
}

function filesUnder(folder) {
  if (!existsSync(folder)) return [];
  if (statSync(folder).isFile()) return [folder];
  return readdirSync(folder).flatMap((name) => filesUnder(path.join(folder, name)));
}

// The contents of what a command reads from its build folder, by path
// relative to that folder (null when not there before the build).
function contents(command) {
  const found = new Map();
  for (const { option, absolute } of command.read) {
    const files = option === "-I" || option === "-isystem" || option === "-iquote" || option === "-idirafter"
      ? filesUnder(absolute)
      : [absolute];
    for (const file of files)
      found.set(path.relative(command.folder, file), existsSync(file) ? readFileSync(file) : null);
  }
  return found;
}

// Why two commands would not hash alike; null when they would.
function difference(a, b) {
  const length = Math.max(a.hashed.length, b.hashed.length);
  for (let i = 0; i < length; ++i)
    if (a.hashed[i] !== b.hashed[i]) return `argument ${i}: ${a.hashed[i] ?? "(none)"} / ${b.hashed[i] ?? "(none)"}`;
  const ca = contents(a), cb = contents(b);
  for (const name of new Set([...ca.keys(), ...cb.keys()])) {
    const x = ca.get(name), y = cb.get(name);
    if (x === undefined || y === undefined) return `${name} is read in one folder only`;
    if (x === null || y === null) continue; // made by the build: compared by ccache, not here
    if (!x.equals(y)) return `${name} differs`;
  }
  return null;
}

const [first, second] = folders.map(read);
const faults = [];
let alike = 0;
const differing = [];
for (const key of new Set([...first.keys(), ...second.keys()])) {
  const a = first.get(key), b = second.get(key);
  if (!a || !b) {
    faults.push(`${key}: compiled in ${a ? folders[0] : folders[1]} only`);
    continue;
  }
  const why = difference(a, b);
  if (why === null) {
    ++alike;
    continue;
  }
  differing.push(key);
  if (!expected.has(key)) faults.push(`${key}: ${why}`);
}
for (const name of expected)
  if (!differing.includes(name)) faults.push(`${name} was expected to differ between the folders and does not`);

console.log(
  `preset-cache-check: ${alike} of ${first.size} compile commands hash alike in ${path.relative(source, folders[0]) || "."} ` +
    `and ${path.relative(source, folders[1]) || "."}` +
    (differing.length ? `; differing: ${differing.join(", ")}` : ""),
);
for (const fault of faults) console.error(`preset-cache-check: ${fault}`);
process.exit(faults.length ? 1 : 0);
