// mathsteps' side of small_steps_bench. mathsteps does another job than the
// engine's chains: it is given only the previous line and works the answer
// out (simplifyExpression for an expression, solveEquation for an equation),
// where the engine is given both lines and explains the step between them.
// mathsteps explains a step when one of the lines its steps pass through is
// the learner's line, compared as text without spaces or "*" and with "+-"
// read as "-". The factorisations are also given to mathsteps.factor, which
// does the job of the engine's factorisation chains (a polynomial taken to its
// factors in named steps); it reaches the learner's line when its last line
// holds the same factors, in any order.
//
// Reads {"steps": [{"kind", "from", "to"}, ...], "factor": [{"from", "to"}, ...]}
// on standard input and writes {"version", "each": [seconds, ...],
// "explained": [line or null, ...], "factor_each": [seconds, ...],
// "factored": [line or null, ...]}: the line of mathsteps' steps that is the
// learner's (its last line, for a factorisation), null where none is, for the
// benchmark to check case by case;
// each case timed alone, best of three (mathsteps keeps nothing between
// calls), after one untimed pass over all of them so that Node's compiler has
// warmed up.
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

function factored(step) {
  try {
    return mathsteps.factor(step.from).map((s) => s.newNode.toString());
  } catch (e) {
    return [];
  }
}

// The bracketed factors of a product and what stands before them, as a sorted
// list: "(x+3)(x-3)" and "(x-3)(x+3)" give the same, and so do "(x+1)^2" and
// "(x+1)(x+1)".
function factors(text) {
  const t = plain(text);
  const parts = [];
  for (const [, inside, power] of t.matchAll(/(\([^()]*\))(?:\^(\d+))?/g))
    for (let n = Number(power || 1); n > 0; --n) parts.push(inside);
  const rest = t.replace(/\([^()]*\)(\^\d+)?/g, "");
  return JSON.stringify([rest, ...parts.sort()]);
}

// Each case's seconds (best of three) and the line `reached` finds among its
// lines (null for none).
function timed(cases, run, reached) {
  for (const c of cases) run(c);
  const each = [];
  const hits = [];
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
    hits.push(reached(got, c));
  }
  return [each, hits];
}

const input = JSON.parse(fs.readFileSync(0, "utf8"));
const [each, explained] = timed(input.steps, lines,
  (got, step) => got.find((line) => plain(line) === plain(step.to)) ?? null);
const [factor_each, factored_right] = timed(input.factor || [], factored,
  (got, step) => (got.length > 0 && factors(got[got.length - 1]) === factors(step.to) ? got[got.length - 1] : null));
process.stdout.write(JSON.stringify({ version, each, explained, factor_each, factored: factored_right }));
