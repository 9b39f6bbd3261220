import { describe, expect, it } from "vitest";

import { chooseInterface, platformOfUserAgent } from "../src/frame/chooser.js";

const LINUX_UA = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const IPAD_UA = "Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15";

function asker(results) {
  const asked = { count: 0 };
  asked.ask = () => {
    const result = results[Math.min(asked.count, results.length - 1)];
    asked.count += 1;
    return result instanceof Error ? Promise.reject(result) : Promise.resolve(result);
  };
  return asked;
}

describe("chooseInterface", () => {
  it("settles at once on the first answer naming the corrector", async () => {
    const answer = { status: "ready", platform: "linux", interface: "corrector", languages: ["pt-PT", 3, "en"] };
    const asked = asker([answer]);
    const waits = [];
    const settled = await chooseInterface({ ask: asked.ask, userAgent: LINUX_UA, wait: async (ms) => waits.push(ms) });
    // The answer itself goes on, for the start-up gate to start from.
    expect(settled).toEqual({ platform: "linux", interface: "corrector", languages: ["pt-PT", "en"], answer });
    expect(asked.count).toBe(1);
    expect(waits).toEqual([]);
  });

  it("an answer without a known interface on linux gives the notebook", async () => {
    for (const value of [undefined, "tablet", null]) {
      const asked = asker([{ platform: "linux", interface: value, languages: "en" }]);
      const settled = await chooseInterface({ ask: asked.ask, userAgent: IPAD_UA, wait: async () => {} });
      expect(settled).toMatchObject({ platform: "linux", interface: "notebook", languages: null });
    }
  });

  it("without a platform in the answer the user-agent text decides", async () => {
    const asked = asker([{ status: "ready" }]);
    const settled = await chooseInterface({ ask: asked.ask, userAgent: IPAD_UA, wait: async () => {} });
    expect(settled).toEqual({ platform: "ios", interface: "corrector", languages: null, answer: { status: "ready" } });
  });

  it("tries 50 times 100 ms apart, then settles on the platform rule", async () => {
    const asked = asker([new Error("state not managed")]);
    const waits = [];
    const settled = await chooseInterface({ ask: asked.ask, userAgent: LINUX_UA, wait: async (ms) => waits.push(ms) });
    expect(asked.count).toBe(50);
    expect(waits.length).toBe(49);
    expect(waits.every((ms) => ms === 100)).toBe(true);
    expect(settled).toEqual({ platform: "desktop", interface: "notebook", languages: null, answer: null });
  });

  it("an answer after failures settles on it", async () => {
    const fail = new Error("not yet");
    const asked = asker([fail, fail, fail, { platform: "linux", interface: "notebook", languages: ["en-GB"] }]);
    const settled = await chooseInterface({ ask: asked.ask, userAgent: LINUX_UA, wait: async () => {} });
    expect(asked.count).toBe(4);
    expect(settled.languages).toEqual(["en-GB"]);
  });

  it("stops asking once the chooser is gone", async () => {
    const asked = asker([new Error("x")]);
    let shown = true;
    const settled = await chooseInterface({
      ask: asked.ask,
      userAgent: "Mozilla/5.0 (Linux; Android 14)",
      wait: async () => {
        if (asked.count === 3) shown = false;
      },
      shown: () => shown,
    });
    expect(asked.count).toBe(3);
    expect(settled).toEqual({ platform: "android", interface: "corrector", languages: null, answer: null });
  });

  it.each([
    ["Mozilla/5.0 (Linux; ANDROID 13)", "android"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "ios"],
    ["something IPOD", "ios"],
    [LINUX_UA, "desktop"],
  ])("platform of %s", (ua, platform) => {
    expect(platformOfUserAgent(ua)).toBe(platform);
  });
});
