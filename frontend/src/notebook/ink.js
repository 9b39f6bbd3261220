// The per-notebook ink queue: the learner's stroke and erase edits waiting to
// be saved, sent one at a time through the mutation queue, each keyed by its
// client edit id. Its limits keep memory and the native side's inputs bounded.

export const INK_LIMITS = {
  edits: 256,
  points: 250000,
  bytes: 32 * 1024 * 1024,
  strokePoints: 100000,
  strokeOverhead: 512,
};

export const PAPER = { minWidth: 300, minHeight: 280, max: 10000 };

// The JSON size of a stroke as it will be sent.
export function strokeBytes(stroke) {
  return new TextEncoder().encode(JSON.stringify(stroke)).length;
}

// Whether a stroke of `points` points and `bytes` bytes fits beside what is
// queued: "ok", "full" (the queue has no room) or "long" (the stroke itself
// reached its point limit).
export function inkRoom(queued, points, bytes) {
  if (points >= INK_LIMITS.strokePoints) return "long";
  if (queued.edits >= INK_LIMITS.edits) return "full";
  if (queued.points + points >= INK_LIMITS.points) return "full";
  if (queued.bytes + bytes + INK_LIMITS.strokeOverhead >= INK_LIMITS.bytes) return "full";
  return "ok";
}

export class InkQueue {
  // send(edit) -> Promise: sends one edit through the mutation queue.
  constructor({ send, changed }) {
    this.send = send;
    this.changed = changed || (() => {});
    this.edits = [];
    this.sending = false;
    this.failure = null;
    this.points = 0;
    this.bytes = 0;
  }

  get totals() {
    return { edits: this.edits.length, points: this.points, bytes: this.bytes };
  }

  room(points, bytes) {
    return inkRoom(this.totals, points, bytes);
  }

  add(edit) {
    const points = edit.addStroke ? edit.addStroke.samples.length : 0;
    const bytes = JSON.stringify(edit).length;
    this.edits.push({ edit, points, bytes });
    this.points += points;
    this.bytes += bytes;
    this.changed();
    this.pump();
  }

  // Strokes to draw: the saved ones plus queued additions minus queued removals.
  overlay(saved, activeIds) {
    const removed = new Set();
    const added = [];
    for (const { edit } of this.edits) {
      for (const id of edit.removeStrokeIds || []) removed.add(id);
      if (edit.addStroke) added.push(edit.addStroke);
    }
    const byId = new Map(saved.map((stroke) => [stroke.id, stroke]));
    const shown = [];
    for (const id of activeIds) if (byId.has(id) && !removed.has(id)) shown.push(byId.get(id));
    for (const stroke of added) if (!removed.has(stroke.id) && !activeIds.includes(stroke.id)) shown.push(stroke);
    return shown;
  }

  async pump() {
    if (this.sending || this.failure) return;
    this.sending = true;
    this.changed();
    try {
      while (this.edits.length > 0 && !this.failure) {
        const head = this.edits[0];
        try {
          await this.send(head.edit);
          this.edits.shift();
          this.points -= head.points;
          this.bytes -= head.bytes;
        } catch (failure) {
          this.failure = failure;
        }
        this.changed();
      }
    } finally {
      this.sending = false;
      this.changed();
      const idlers = this.idlers || [];
      this.idlers = [];
      for (const resolve of idlers) resolve();
    }
  }

  retry() {
    this.failure = null;
    this.pump();
    return this.drained();
  }

  drained() {
    if (!this.sending) return Promise.resolve();
    return new Promise((resolve) => (this.idlers ||= []).push(resolve));
  }
}
