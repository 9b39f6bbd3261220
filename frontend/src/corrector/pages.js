// Whether the learner's pages live in the signed-in account or only on this
// device. The shell sets it from what the service says (the account's status
// and this device's list of accounts) and when a carry ends; the copy texts
// read it each time they are shown, and screens that show it follow it.
let inAccount = false;
const listeners = new Set();

export function setPagesInAccount(value) {
  const next = Boolean(value);
  if (next === inAccount) return;
  inAccount = next;
  for (const listener of listeners) listener();
}

export function pagesInAccount() {
  return inAccount;
}

export function onPagesInAccount(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Where the pages are, from the account's status (as the shell keeps it) and
// the answer of `account_list`: the signed-in account's, once its store has
// been carried up to the service (or the question of carrying it declined,
// which leaves this device's pages aside); this device's otherwise. Null
// when the list does not say.
export function pagesAreInAccount(status, list) {
  if (!status?.signedIn) return false;
  const accounts = Array.isArray(list?.accounts) ? list.accounts : null;
  if (!accounts) return null;
  const entry = accounts.find((account) => account?.current === true && (!status.account || account.id === status.account));
  return entry?.carried === true;
}
