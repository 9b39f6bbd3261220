// Parameter previews while the learner drags c: at most one request in
// flight and at most one waiting (the newest value replaces an older waiting
// one), and only the answer to the latest request asked is shown. A reset
// (another revision, an accept, an undo) makes every earlier answer void; a
// request already sent still counts as in flight until it ends, so the newest
// value waits for it.

export const sameKey = (a, b) =>
  Boolean(a && b) &&
  a.notebookId === b.notebookId &&
  a.mathRevisionId === b.mathRevisionId &&
  a.domain === b.domain &&
  a.parameter.numerator === b.parameter.numerator &&
  a.parameter.denominator === b.parameter.denominator;

export class PreviewChannel {
  // request(args) -> Promise of the preview; show(answer, args); fail(error, args)
  constructor({ request, show, fail = () => {} }) {
    this.request = request;
    this.show = show;
    this.fail = fail;
    this.inFlight = null;
    this.waiting = null;
    this.latest = null;
    this.epoch = 0;
    this.sent = 0;
  }

  get busy() {
    return this.inFlight !== null || this.waiting !== null;
  }

  ask(args) {
    this.latest = args;
    if (this.inFlight) {
      const current = this.inFlightEpoch === this.epoch && sameKey(this.inFlight, args);
      this.waiting = current ? null : args;
      return;
    }
    this.send(args);
  }

  send(args) {
    this.inFlight = args;
    this.inFlightEpoch = this.epoch;
    this.sent += 1;
    const epoch = this.epoch;
    let promise;
    try {
      promise = Promise.resolve(this.request(args));
    } catch (error) {
      promise = Promise.reject(error);
    }
    promise.then(
      (answer) => this.settle(epoch, args, () => this.show(answer, args)),
      (error) => this.settle(epoch, args, () => this.fail(error, args)),
    );
  }

  settle(epoch, args, deliver) {
    this.inFlight = null;
    if (epoch === this.epoch && sameKey(args, this.latest)) deliver();
    const next = this.waiting;
    this.waiting = null;
    if (next) this.send(next);
  }

  reset() {
    this.epoch += 1;
    this.waiting = null;
    this.latest = null;
  }
}
