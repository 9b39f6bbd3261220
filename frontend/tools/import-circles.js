// Finds import circles among the front end's own modules. A circle makes the
// order in which its modules are evaluated depend on which one is reached
// first, so a binding can be read before it exists; it also ties screens
// together that should load on their own. Every .js and .jsx file under the
// given folder is parsed (not pattern-matched, so comments and strings never
// count), and its relative imports, re-exports and lazy `import()`s become
// edges. Bare package names and files outside the folder are not followed.
//
//   node tools/import-circles.js [folder]     (default: src)
//
// prints each circle as "a -> b -> a" and exits with status 1 if there is one.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { parseSync } from "vite";

const SOURCE = /\.(js|jsx)$/;

function sourceFiles(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...sourceFiles(full));
    else if (SOURCE.test(entry.name)) found.push(full);
  }
  return found.sort();
}

// The specifiers a module names: static imports, re-exports, and the string
// literals given to `import()`.
export function specifiersOf(file, text) {
  const parsed = parseSync(file, text);
  if (parsed.errors.length) {
    throw new Error(`${file}: ${parsed.errors[0].message}`);
  }
  const { staticImports, staticExports, dynamicImports } = parsed.module;
  const named = [];
  for (const entry of staticImports) named.push({ specifier: entry.moduleRequest.value, lazy: false });
  for (const entry of staticExports) {
    for (const part of entry.entries) {
      if (part.moduleRequest) named.push({ specifier: part.moduleRequest.value, lazy: false });
    }
  }
  for (const entry of dynamicImports) {
    const literal = /^\s*(["'`])([^"'`$]*)\1\s*$/.exec(text.slice(entry.moduleRequest.start, entry.moduleRequest.end));
    if (literal) named.push({ specifier: literal[2], lazy: true });
  }
  return named;
}

// The patterns given to `import.meta.glob` as string literals (a leading
// "!", which leaves files out, dropped).
export function globsOf(file, text) {
  if (!text.includes("import.meta.glob")) return [];
  const found = [];
  const visit = (node) => {
    if (Array.isArray(node)) return node.forEach(visit);
    if (!node || typeof node !== "object") return;
    const callee = node.type === "CallExpression" ? node.callee : null;
    if (callee?.type === "MemberExpression" && callee.object?.type === "MetaProperty" && callee.property?.name === "glob") {
      const first = node.arguments[0];
      for (const literal of first?.type === "ArrayExpression" ? first.elements : [first]) {
        if (literal?.type === "Literal" && typeof literal.value === "string") found.push(literal.value.replace(/^!/, ""));
      }
    }
    for (const value of Object.values(node)) if (value && typeof value === "object") visit(value);
  };
  visit(parseSync(file, text).program);
  return found;
}

// file -> [{ to, lazy }], among the files under `folder` only.
export function importGraph(folder) {
  const files = sourceFiles(path.resolve(folder));
  const known = new Set(files);
  const graph = new Map();
  for (const file of files) {
    const edges = [];
    for (const { specifier, lazy } of specifiersOf(file, readFileSync(file, "utf8"))) {
      if (!specifier.startsWith(".")) continue;
      const to = path.resolve(path.dirname(file), specifier);
      if (known.has(to)) edges.push({ to, lazy });
    }
    graph.set(file, edges);
  }
  return graph;
}

// Strongly connected components (Tarjan), iteratively so that a deep chain
// of imports cannot overflow the stack.
function components(graph, follows) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  let next = 0;
  for (const start of graph.keys()) {
    if (index.has(start)) continue;
    const work = [{ node: start, edge: 0 }];
    index.set(start, next);
    low.set(start, next);
    next += 1;
    stack.push(start);
    onStack.add(start);
    while (work.length) {
      const frame = work.at(-1);
      const edges = graph.get(frame.node).filter(follows);
      if (frame.edge < edges.length) {
        const to = edges[frame.edge].to;
        frame.edge += 1;
        if (!index.has(to)) {
          index.set(to, next);
          low.set(to, next);
          next += 1;
          stack.push(to);
          onStack.add(to);
          work.push({ node: to, edge: 0 });
        } else if (onStack.has(to)) {
          low.set(frame.node, Math.min(low.get(frame.node), index.get(to)));
        }
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work.at(-1).node;
        low.set(parent, Math.min(low.get(parent), low.get(frame.node)));
      }
      if (low.get(frame.node) === index.get(frame.node)) {
        const component = [];
        let member;
        do {
          member = stack.pop();
          onStack.delete(member);
          component.push(member);
        } while (member !== frame.node);
        const selfLoop = edges.some((edge) => edge.to === frame.node);
        if (component.length > 1 || selfLoop) found.push(component);
      }
    }
  }
  return found;
}

// One concrete circle through a component, from its first file (by name) back
// to it, by the shortest path.
function circleThrough(component, graph, follows) {
  const members = new Set(component);
  const first = [...component].sort()[0];
  const came = new Map([[first, null]]);
  const queue = [first];
  while (queue.length) {
    const node = queue.shift();
    for (const { to } of graph.get(node).filter(follows)) {
      if (!members.has(to)) continue;
      if (to === first) {
        const circle = [];
        for (let at = node; at !== null; at = came.get(at)) circle.unshift(at);
        return circle;
      }
      if (!came.has(to)) {
        came.set(to, node);
        queue.push(to);
      }
    }
  }
  return [first];
}

// The circles under `folder`, each a list of paths relative to it that starts
// and ends with the same file. With `lazy: false`, `import()` edges are left
// out (a lazy load cannot change the order of evaluation).
export function importCircles(folder, { lazy = true } = {}) {
  const root = path.resolve(folder);
  const graph = importGraph(root);
  const follows = (edge) => lazy || !edge.lazy;
  return components(graph, follows)
    .map((component) => circleThrough(component, graph, follows))
    .map((circle) => [...circle, circle[0]].map((file) => path.relative(root, file).split(path.sep).join("/")))
    .sort((a, b) => a[0].localeCompare(b[0]));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "src");
  const shown = path.relative(process.cwd(), folder) || ".";
  const circles = importCircles(folder);
  for (const circle of circles) console.log(circle.join(" -> "));
  if (circles.length) {
    console.error(`${circles.length} import circle${circles.length === 1 ? "" : "s"} under ${shown}`);
    process.exit(1);
  }
  console.log(`no import circles under ${shown}`);
}
