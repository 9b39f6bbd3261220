// The corrector shell's own records: notices, the preferences mirror, the
// gating order and the layouts.
import { describe, expect, it } from "vitest";

import { accountOf, gatedScreen } from "../src/corrector/shell/gate.js";
import { arrangement, clampSide, readSideFolded } from "../src/corrector/shell/layout.js";
import { createMirror } from "../src/corrector/shell/mirror.js";
import { addNotice, markNoticesRead, readNotices, unreadCount } from "../src/corrector/common/notices.js";
import { LOCAL_ACCOUNT, LOCAL_PENDING, watchPreferences, writeKey } from "../src/corrector/common/storage.js";

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (key) => (data.has(key) ? data.get(key) : null),
    setItem: (key, value) => data.set(key, String(value)),
    removeItem: (key) => data.delete(key),
    data,
  };
}

const refusing = {
  getItem() {
    throw new Error("denied");
  },
  setItem() {
    throw new Error("full");
  },
  removeItem() {
    throw new Error("denied");
  },
};

const DAY = 86_400_000;
const notice = (id, extra = {}) => ({ id, kind: "update", title: "t", text: "x", action: { label: "l", to: "notebook" }, ...extra });

describe("notices", () => {
  it("keep at most 30, newest first, and add an id only once", () => {
    const storage = memoryStorage();
    for (let i = 0; i < 31; i += 1) addNotice(notice(`n${i}`), 1_000 + i, storage);
    addNotice(notice("n30", { title: "again" }), 2_000, storage);
    const list = readNotices(2_000, storage);
    expect(list).toHaveLength(30);
    expect(list[0]).toMatchObject({ id: "n30", title: "t", read: false });
    expect(list.some((entry) => entry.id === "n0")).toBe(false);
  });

  it("forget a notice 60 days old at the next write, and drop entries of the wrong shape", () => {
    const storage = memoryStorage({
      "lumaro-notices": JSON.stringify([
        { ...notice("old"), at: 0, read: false },
        { ...notice("bad"), at: "yesterday", read: false },
        { ...notice("odd-kind"), kind: "other", at: 10, read: false },
        { ...notice("fresh"), at: 59 * DAY, read: false },
      ]),
    });
    addNotice(notice("new"), 61 * DAY, storage);
    expect(JSON.parse(storage.getItem("lumaro-notices")).map((entry) => entry.id)).toEqual(["new", "fresh"]);
  });

  it("are marked read one by one or all at once", () => {
    const storage = memoryStorage();
    addNotice(notice("a"), 1, storage);
    addNotice(notice("b"), 2, storage);
    expect(unreadCount(markNoticesRead("a", 3, storage))).toBe(1);
    expect(unreadCount(markNoticesRead(null, 3, storage))).toBe(0);
  });

  it("read as none from a refusing storage", () => {
    expect(readNotices(0, refusing)).toEqual([]);
    expect(addNotice(notice("a"), 1, refusing)).toHaveLength(1);
  });
});

describe("the preferences mirror", () => {
  function setUp(initial, answers = {}) {
    const storage = memoryStorage(initial);
    const sent = [];
    const mirror = createMirror({
      storage,
      invoke: async (name, args) => {
        sent.push([name, args]);
        const answer = answers[name];
        if (answer instanceof Error) throw answer;
        return typeof answer === "function" ? answer(args) : answer ?? { ok: true };
      },
    });
    const stop = watchPreferences(mirror.written);
    return { storage, sent, mirror, stop };
  }

  it("uploads a changed mirrored key, keeps it pending until confirmed, and leaves other keys alone", async () => {
    const { storage, sent, mirror, stop } = setUp({ [LOCAL_ACCOUNT]: "acc1" }, { account_local_set: { ok: false } });
    writeKey("lumaro-voz", "rex", storage);
    writeKey("lumaro-side-width", "300", storage);
    await mirror.settled();
    expect(sent).toEqual([["account_local_set", { account: "acc1", values: { "lumaro-voz": "rex" } }]]);
    expect(JSON.parse(storage.getItem(LOCAL_PENDING))).toEqual({ acc1: ["lumaro-voz"] });
    // The same value again is sent because the key is still pending.
    writeKey("lumaro-voz", "rex", storage);
    await mirror.settled();
    expect(sent).toHaveLength(2);
    stop();
  });

  it("sends pending keys again when the same account is seen, and forgets them once stored", async () => {
    const { storage, sent, mirror, stop } = setUp({
      [LOCAL_ACCOUNT]: "acc1",
      "lumaro-voz": "eve",
      [LOCAL_PENDING]: JSON.stringify({ acc1: ["lumaro-voz"] }),
    });
    expect(await mirror.accountIs("acc1")).toBe("same");
    await mirror.settled();
    expect(sent).toEqual([["account_local_set", { account: "acc1", values: { "lumaro-voz": "eve" } }]]);
    expect(storage.getItem(LOCAL_PENDING)).toBeNull();
    stop();
  });

  it("signing out clears every mirrored key", async () => {
    const { storage, mirror, stop } = setUp({ [LOCAL_ACCOUNT]: "acc1", "lumaro-voz": "eve", "lumaro-side-width": "300" });
    expect(await mirror.accountIs("")).toBe("cleared");
    expect(storage.getItem("lumaro-voz")).toBeNull();
    expect(storage.getItem(LOCAL_ACCOUNT)).toBeNull();
    expect(storage.getItem("lumaro-side-width")).toBe("300");
    stop();
  });

  it("another account's values replace this device's, without being sent back", async () => {
    const { storage, sent, mirror, stop } = setUp(
      { [LOCAL_ACCOUNT]: "acc1", "lumaro-voz": "eve", "lumaro-mapa": "{}" },
      { account_local: { account: "acc2", moved: false, values: { "lumaro-voz": "rex" } } },
    );
    expect(await mirror.accountIs("acc2")).toBe("loaded");
    await mirror.settled();
    expect(storage.getItem("lumaro-voz")).toBe("rex");
    expect(storage.getItem("lumaro-mapa")).toBeNull();
    expect(storage.getItem(LOCAL_ACCOUNT)).toBe("acc2");
    expect(sent.map(([name]) => name)).toEqual(["account_local"]);
    stop();
  });

  it("a first sign-in on a device whose pages moved sends this device's values up", async () => {
    const { storage, sent, mirror, stop } = setUp({ "lumaro-voz": "eve" }, { account_local: { account: "acc1", moved: true, values: {} } });
    expect(await mirror.accountIs("acc1")).toBe("moved");
    expect(sent[1]).toEqual(["account_local_set", { account: "acc1", values: { "lumaro-voz": "eve" }, movedSeen: true }]);
    expect(storage.getItem(LOCAL_ACCOUNT)).toBe("acc1");
    stop();
  });

  it.each([
    [new Error("offline")],
    [{ none: true }],
    [{ account: "someone-else", values: {} }],
  ])("an answer that does not name the account changes nothing (%j)", async (answer) => {
    const { storage, mirror, stop } = setUp({ "lumaro-voz": "eve" }, { account_local: answer });
    expect(await mirror.accountIs("acc1")).toBe("unknown");
    expect(storage.getItem("lumaro-voz")).toBe("eve");
    stop();
  });

  it("without a service there is nothing to follow", async () => {
    const { mirror, sent, stop } = setUp({});
    expect(await mirror.accountIs(undefined)).toBe("none");
    expect(sent).toEqual([]);
    stop();
  });
});

describe("the gating order", () => {
  const ready = { status: "ready" };
  const offline = { service: false, signedIn: false };
  const signedOut = { service: true, signedIn: false };
  const signedIn = { service: true, signedIn: true };
  const route = (screen) => ({ screen, depth: 0 });
  const base = { startup: ready, account: offline, route: route("home"), wide: false, embedded: false };

  it.each([
    [{ startup: null }, "loading"],
    [{ startup: { status: "opening" } }, "loading"],
    [{ startup: { status: "blocked" } }, "blocked"],
    [{ account: null }, "loading"],
    [{ account: signedOut, route: route("help") }, "help"],
    [{ account: signedOut, route: route("talk") }, "talk"],
    [{ account: signedOut, route: route("live") }, "signIn"],
    [{ account: signedIn, route: route("live") }, "live"],
    [{ account: signedIn, emailNeeded: true, route: route("live") }, "email"],
    [{ account: signedOut }, "signIn"],
    [{ account: signedIn, emailNeeded: true }, "email"],
    [{ account: signedIn, copyOffer: true }, "copyOffer"],
    [{ keepingPhoto: true }, "keepingPhoto"],
    [{ route: route("page"), wide: true }, "pagesBeside"],
    [{ route: route("notebook"), wide: true }, "pagesBeside"],
    [{ route: route("notebook"), wide: true, embedded: true }, "notebook"],
    [{ route: route("step") }, "page"],
    [{ route: route("notebook") }, "notebook"],
    [{ route: route("write") }, "write"],
    [{ route: route("home") }, "home"],
    // Offline, the learner's own screens are all reachable.
    [{ account: offline, route: route("me") }, "me"],
  ])("%j draws %s", (change, screen) => {
    expect(gatedScreen({ ...base, ...change })).toBe(screen);
  });

  it.each([
    [null, { service: false, signedIn: false, account: undefined }],
    [{ service: false, signedIn: true, account: "a" }, { service: false, signedIn: false, account: undefined }],
    [{ service: true, signedIn: false }, { service: true, signedIn: false, account: "" }],
    [{ service: true, signedIn: true, account: "a", locale: "en-US" }, { service: true, signedIn: true, account: "a", locale: "en-US" }],
  ])("reads the account status %j", (answer, expected) => {
    expect(accountOf(answer)).toMatchObject(expected);
  });
});

describe("layouts", () => {
  it.each([
    [899, false, "phone"],
    [900, false, "rail"],
    [1099, false, "rail"],
    [1100, false, "side"],
    [1400, true, "rail"],
  ])("%i pixels (folded %s) are %s", (width, folded, expected) => {
    expect(arrangement(width, folded)).toBe(expected);
  });

  it("bounds the side column and folds it by default on a coarse pointer", () => {
    expect([clampSide(10), clampSide(500), clampSide("abc"), clampSide(250.4)]).toEqual([200, 360, 248, 250]);
    expect(readSideFolded(true, memoryStorage())).toBe(true);
    expect(readSideFolded(true, memoryStorage({ "lumaro-side-folded": "0" }))).toBe(false);
    expect(readSideFolded(false, refusing)).toBe(false);
  });
});
