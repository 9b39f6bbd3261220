// The one factor every time limit of the tests is scaled by. The limits are
// generous for a busy machine of four processors or more as they stand; a
// slower one (CI under other load, a sanitizer build) raises them all at once
// with LUMARO_TIME_SCALE, for example LUMARO_TIME_SCALE=2. No test waits for a
// time: a limit only says how long waiting for a state may take before the
// test fails.
//
// Unless it is given, a machine with fewer than four processors for the
// tests (counting only those the run may use) gets the limits raised in
// proportion: twice on two, four times on one, where the browsers, the
// service and the page build share what little there is.
import os from "node:os";

const given = process.env.LUMARO_TIME_SCALE;
const processors = typeof os.availableParallelism === "function" ? os.availableParallelism() : os.cpus().length;
const factor = given === undefined || given === "" ? Math.max(1, 4 / Math.max(1, processors)) : Number(given);
if (!Number.isFinite(factor) || factor <= 0) {
  throw new Error(`LUMARO_TIME_SCALE must be a positive number, not "${given}".`);
}

export const TIME_SCALE = factor;

// `ms` scaled by the factor.
export const limit = (ms) => Math.round(ms * TIME_SCALE);
