// The one factor every time limit of the tests is scaled by. The limits are
// generous for a busy 2-core machine as they stand; a slower one (CI under
// other load, a sanitizer build) raises them all at once with
// LUMARO_TIME_SCALE, for example LUMARO_TIME_SCALE=2. No test waits for a
// time: a limit only says how long waiting for a state may take before the
// test fails.
const given = process.env.LUMARO_TIME_SCALE;
const factor = given === undefined || given === "" ? 1 : Number(given);
if (!Number.isFinite(factor) || factor <= 0) {
  throw new Error(`LUMARO_TIME_SCALE must be a positive number, not "${given}".`);
}

export const TIME_SCALE = factor;

// `ms` scaled by the factor.
export const limit = (ms) => Math.round(ms * TIME_SCALE);
