// An error that no test catches fails the run, and Vitest names the test
// that was running when it was thrown. For work a test left behind (a timer
// that fires, or the promise its callback returns, after the test has ended)
// that is whichever test runs next, or none: the report pointed at an
// innocent test. Each timer here remembers the test that set it, and an
// error thrown from it says which test that was and whether it had finished.
import { afterEach, beforeEach } from "vitest";

// The test running now ({ name, finished }), kept on the global object: the
// timers are wrapped once for the worker, whichever file's copy of this
// module runs.
const STATE = Symbol.for("lumaro.test.current");
const state = (globalThis[STATE] ||= { current: null });

beforeEach((context) => {
  state.current = { name: context.task.fullName, finished: false };
});

afterEach(() => {
  if (state.current) state.current.finished = true;
  state.current = null;
});

const NOTED = Symbol("noted");

function note(error, kind, origin) {
  if (!error || typeof error !== "object" || error[NOTED]) return;
  try {
    error[NOTED] = true;
    const when = origin.finished ? "after that test had finished" : "while that test ran";
    error.message = `${error.message ?? ""} [thrown by ${kind} set by the test "${origin.name}", ${when}]`;
  } catch {
    // A frozen error is reported as it is.
  }
}

function guarded(callback, kind, origin) {
  return function guardedCallback(...args) {
    let result;
    try {
      result = callback.apply(this, args);
    } catch (error) {
      note(error, kind, origin);
      throw error;
    }
    // The promise an async callback returns rejects with nobody to handle it;
    // the one made here rejects in its place, with the same (noted) error.
    if (result && typeof result.then === "function") {
      result.then(undefined, (error) => {
        note(error, kind, origin);
        throw error;
      });
    }
    return result;
  };
}

const WRAPPED = Symbol.for("lumaro.test.wrapped");

function wrap(name, kind) {
  const original = globalThis[name];
  if (typeof original !== "function" || original[WRAPPED]) return;
  const wrapped = function (callback, ...rest) {
    const origin = state.current;
    const run = typeof callback === "function" && origin ? guarded(callback, kind, origin) : callback;
    return original.call(this ?? globalThis, run, ...rest);
  };
  // Keep what the original carries (the promise form of setTimeout, for one).
  for (const key of Reflect.ownKeys(original)) {
    if (!(key in wrapped)) Object.defineProperty(wrapped, key, Object.getOwnPropertyDescriptor(original, key));
  }
  wrapped[WRAPPED] = true;
  globalThis[name] = wrapped;
}

wrap("setTimeout", "a timer");
wrap("setInterval", "an interval");
wrap("setImmediate", "an immediate callback");
wrap("queueMicrotask", "a microtask");
