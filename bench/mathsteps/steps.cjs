// mathsteps' side of small_steps_bench. mathsteps does another job than the
// engine's chains: it is given only the previous line and works the answer
// out (simplifyExpression for an expression, solveEquation for an equation),
// where the engine is given both lines and explains the step between them.
// It is never told the learner's line: it answers every line its steps pass
// through, and the benchmark finds the learner's line among them (compared
// as text without spaces or "*" and with "+-" read as "-") and checks each
// line's value with the engine. The factorisations are also given to
// mathsteps.factor, which does the job of the engine's factorisation chains
// (a polynomial taken to its factors in named steps); the benchmark takes
// its last line to reach the learner's when it holds the same factors, in
// any order.
//
// Reads {"steps": [{"kind", "from"}, ...], "factor": [{"from"}, ...]} on
// standard input and writes {"version", "each": [seconds, ...],
// "lines": [[line, ...], ...], "factor_each": [seconds, ...],
// "factored": [[line, ...], ...]}: the lines of mathsteps' steps for each
// case, in order (none where it takes no step or fails); each case timed
// alone, best of three (mathsteps keeps nothing between calls), after one
// untimed pass over all of them so that Node's compiler has warmed up.
"use strict";
const fs = require("fs");
const mathsteps = require("mathsteps");
const version = require("mathsteps/package.json").version;

function lines(step) {
  try {
    if (step.kind === "equation") return mathsteps.solveEquation(step.from).map((s) => s.newEquation.ascii());
    return mathsteps.simplifyExpression(step.from).map((s) => s.newNode.toString());
  } catch (e) {
    return [];
  }
}

function factored(step) {
  try {
    return mathsteps.factor(step.from).map((s) => s.newNode.toString());
  } catch (e) {
    return [];
  }
}

// Each case's seconds (best of three) and the lines of its last run.
function timed(cases, run) {
  for (const c of cases) run(c);
  const each = [];
  const answers = [];
  for (const c of cases) {
    let best = Infinity;
    let got = [];
    for (let round = 0; round < 3; ++round) {
      const start = process.hrtime.bigint();
      got = run(c);
      const seconds = Number(process.hrtime.bigint() - start) / 1e9;
      best = Math.min(best, seconds);
    }
    each.push(best);
    answers.push(got);
  }
  return [each, answers];
}

const input = JSON.parse(fs.readFileSync(0, "utf8"));
const [each, stepLines] = timed(input.steps, lines);
const [factor_each, factorLines] = timed(input.factor || [], factored);
process.stdout.write(JSON.stringify({ version, each, lines: stepLines, factor_each, factored: factorLines }));
