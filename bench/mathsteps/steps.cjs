// mathsteps' side of small_steps_bench: each right step (a previous line and
// the line a learner reached) is given to mathsteps from the previous line
// (simplifyExpression for an expression, solveEquation for an equation).
// mathsteps explains the step when one of the lines its steps pass through is
// the learner's line, compared as text without spaces or "*" and with "+-"
// read as "-". Reads {"steps": [{"kind", "from", "to"}, ...]} on standard
// input and writes {"version", "each": [seconds, ...], "explained": [bool, ...]}:
// each step timed alone, best of three, after one untimed pass over all the
// steps so that Node's compiler has warmed up.
"use strict";
const fs = require("fs");
const mathsteps = require("mathsteps");
const version = require("mathsteps/package.json").version;

function plain(text) {
  return text.replace(/\s+/g, "").replace(/\*/g, "").replace(/\+-/g, "-");
}

function lines(step) {
  try {
    if (step.kind === "equation") return mathsteps.solveEquation(step.from).map((s) => s.newEquation.ascii());
    return mathsteps.simplifyExpression(step.from).map((s) => s.newNode.toString());
  } catch (e) {
    return [];
  }
}

const input = JSON.parse(fs.readFileSync(0, "utf8"));
for (const step of input.steps) lines(step);
const each = [];
const explained = [];
for (const step of input.steps) {
  let best = Infinity;
  let got = [];
  for (let round = 0; round < 3; ++round) {
    const start = process.hrtime.bigint();
    got = lines(step);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    best = Math.min(best, seconds);
  }
  const target = plain(step.to);
  each.push(best);
  explained.push(got.some((line) => plain(line) === target));
}
process.stdout.write(JSON.stringify({ version, each, explained }));
