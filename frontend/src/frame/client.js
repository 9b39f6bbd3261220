// The command client: the only way the front end reaches the native side.
//
// The desktop shell injects its page object as `window.__LUMARO_SHELL__` before
// the page's own scripts run: `invoke(name, payload)` answers a promise of the
// command's JSON answer (rejected with the command's error value) and
// `listen(event, handler)` answers a promise of a function that ends the
// subscription. The client adds no order, queue, time-out or retry of its own;
// a write refused for want of room on the disk is heard of by the page's
// no-room words before the refusal is handed on (frame/room.js).

import { createLoopbackShell, loopbackBase } from "./loopback.js";
import { heedRefusal } from "./room.js";

export const SHELL_OBJECT = "__LUMARO_SHELL__";

let loopback;

// The shell object of this window, or of its same-origin parent when this
// window is a frame inside the shell page. A parent of another origin is never
// touched (reading its properties would throw).
export function shellObject(win = globalThis.window) {
  if (!win) return null;
  if (win[SHELL_OBJECT]) return win[SHELL_OBJECT];
  // Outside the desktop shell, the loopback test bridge when the page comes
  // from it.
  if (win === globalThis.window && loopback === undefined) {
    const base = loopbackBase(win.document);
    loopback = base ? createLoopbackShell(base) : null;
  }
  if (win === globalThis.window && loopback) return loopback;
  let parent = null;
  try {
    parent = win.parent;
  } catch {
    return null;
  }
  if (!parent || parent === win) return null;
  try {
    if (parent.location.origin !== win.location.origin) return null;
    return parent[SHELL_OBJECT] || null;
  } catch {
    return null;
  }
}

export function insideShell(win = globalThis.window) {
  return shellObject(win) != null;
}

function requireShell() {
  const shell = shellObject();
  if (!shell) throw new Error("The page is not hosted by the Lumaro desktop shell.");
  return shell;
}

// Sends `name` with its arguments under the one key "args".
export function invokeCommand(name, args = {}) {
  let shell;
  try {
    shell = requireShell();
  } catch (error) {
    return Promise.reject(error.message);
  }
  return Promise.resolve(shell.invoke(name, { args })).catch(async (failure) => {
    await heedRefusal(failure, invokeCommand);
    throw failure;
  });
}

function listen(event, handler) {
  let shell;
  try {
    shell = requireShell();
  } catch (error) {
    return Promise.reject(error.message);
  }
  return shell.listen(event, handler);
}

export function listenProgress(handler) {
  return listen("lumaro-progress", (payload) => handler(payload));
}

export function listenCloseRequested(handler) {
  return listen("lumaro-close-requested", () => handler());
}

export function listenCopyOpened(handler) {
  return listen("lumaro-copy-opened", (payload) => handler(payload));
}
