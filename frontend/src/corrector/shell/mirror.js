// The preferences mirror: the mirrored keys of local storage follow the
// signed-in account, so that a learner who signs in on another device finds
// their settings, and the next person to use this device does not.
//
// Each key written while an account is noted is uploaded with
// `account_local_set`; until the service confirms it, the key stays on the
// account's pending list in storage, so an upload lost to a closed window or a
// missing network is sent again the next time the account is seen. Uploads run
// one after another, so the service receives the writes in their order.
import { LOCAL_ACCOUNT, LOCAL_PENDING, LOCAL_PREFERENCES, readJson, readKey, writeJson, writeKey } from "../common/storage.js";

function pendingOf(storage) {
  const all = readJson(LOCAL_PENDING, storage);
  return all && typeof all === "object" && !Array.isArray(all) ? all : {};
}

function setPending(account, keys, storage) {
  const all = pendingOf(storage);
  if (keys.length === 0) delete all[account];
  else all[account] = keys;
  writeJson(LOCAL_PENDING, Object.keys(all).length === 0 ? null : all, storage);
}

function pendingFor(account, storage) {
  const list = pendingOf(storage)[account];
  return Array.isArray(list) ? list.filter((key) => LOCAL_PREFERENCES.includes(key)) : [];
}

// invoke(name, args): the command client. Answers the mirror.
export function createMirror({ invoke, storage = globalThis.localStorage }) {
  let chain = Promise.resolve();

  const enqueue = (job) => {
    chain = chain.then(job, job);
    return chain;
  };

  function upload(account, key) {
    return enqueue(async () => {
      let answer;
      try {
        answer = await invoke("account_local_set", { account, values: { [key]: readKey(key, storage) } });
      } catch {
        return; // stays pending, sent again at the next occasion
      }
      if (answer && answer.ok === false) return;
      setPending(
        account,
        pendingFor(account, storage).filter((item) => item !== key),
        storage,
      );
    });
  }

  // A mirrored key was written (from the one setter).
  function written(key, value, before) {
    const account = readKey(LOCAL_ACCOUNT, storage);
    if (!account) return;
    const pending = pendingFor(account, storage);
    if (value === before && !pending.includes(key)) return;
    if (!pending.includes(key)) setPending(account, [...pending, key], storage);
    upload(account, key);
  }

  // The account changed: `account` is the signed-in id, "" when signed out,
  // undefined without a service. Answers what was done: "same", "cleared",
  // "unknown", "moved", "moved_loaded", "loaded" or "none".
  async function accountIs(account) {
    if (account === undefined) return "none";
    const noted = readKey(LOCAL_ACCOUNT, storage);
    if (account !== "" && account === noted) {
      for (const key of pendingFor(account, storage)) upload(account, key);
      return "same";
    }
    if (account === "") {
      if (noted === null) return "none";
      for (const key of LOCAL_PREFERENCES) writeKey(key, null, storage);
      writeKey(LOCAL_ACCOUNT, null, storage);
      if (noted) setPending(noted, [], storage);
      return "cleared";
    }
    let answer;
    try {
      answer = await invoke("account_local", {});
    } catch {
      return "unknown";
    }
    if (!answer || answer.none || answer.account !== account) return "unknown";
    const values = answer.values && typeof answer.values === "object" ? answer.values : {};
    if (answer.moved && noted === null) {
      const local = {};
      for (const key of LOCAL_PREFERENCES) {
        const value = readKey(key, storage);
        if (value !== null) local[key] = value;
      }
      await enqueue(() => invoke("account_local_set", { account, values: local, movedSeen: true }).catch(() => {}));
      writeKey(LOCAL_ACCOUNT, account, storage);
      return "moved";
    }
    // The account's values replace this device's; the watcher must not send
    // them back, so the account is noted only afterwards.
    writeKey(LOCAL_ACCOUNT, null, storage);
    for (const key of LOCAL_PREFERENCES) {
      const value = Object.prototype.hasOwnProperty.call(values, key) && typeof values[key] === "string" ? values[key] : null;
      writeKey(key, value, storage);
    }
    writeKey(LOCAL_ACCOUNT, account, storage);
    if (answer.moved) {
      await enqueue(() => invoke("account_local_set", { account, values: {}, movedSeen: true }).catch(() => {}));
      return "moved_loaded";
    }
    return "loaded";
  }

  // Resolves when every upload asked for so far has been answered.
  const settled = () => chain;

  return { written, accountIs, settled };
}
