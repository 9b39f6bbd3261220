// Whether the learner's pages live in the signed-in account or only on this
// device. The corrector sets it when it learns; the copy texts read it each
// time they are shown.
let inAccount = false;

export function setPagesInAccount(value) {
  inAccount = Boolean(value);
}

export function pagesInAccount() {
  return inAccount;
}
