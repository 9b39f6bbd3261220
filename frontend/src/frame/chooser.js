// Which interface the window shows: the shell's start-up status decides, and
// the browser's user-agent text stands in when the shell does not answer.

export const ATTEMPTS = 50;
export const ATTEMPT_GAP_MS = 100;

export function platformOfUserAgent(userAgent) {
  const text = String(userAgent || "").toLowerCase();
  if (text.includes("android")) return "android";
  if (text.includes("iphone") || text.includes("ipad") || text.includes("ipod")) return "ios";
  return "desktop";
}

export function interfaceForPlatform(platform) {
  return platform === "ios" || platform === "android" ? "corrector" : "notebook";
}

function settle(answer, userAgent) {
  const platform =
    answer && typeof answer.platform === "string" && answer.platform ? answer.platform : platformOfUserAgent(userAgent);
  const chosen =
    answer && (answer.interface === "corrector" || answer.interface === "notebook")
      ? answer.interface
      : interfaceForPlatform(platform);
  const languages =
    answer && Array.isArray(answer.languages) ? answer.languages.filter((item) => typeof item === "string") : null;
  return { platform, interface: chosen, languages, answer: answer ?? null };
}

// ask(): a promise of the `startup_status` answer; wait(ms): a promise that
// resolves after ms; shown(): false once the chooser is gone.
export async function chooseInterface({ ask, userAgent, wait, shown = () => true }) {
  for (let attempt = 0; attempt < ATTEMPTS && shown(); attempt += 1) {
    try {
      const answer = await ask();
      return settle(answer, userAgent);
    } catch {
      if (attempt + 1 < ATTEMPTS && shown()) await wait(ATTEMPT_GAP_MS);
    }
  }
  const platform = platformOfUserAgent(userAgent);
  return { platform, interface: interfaceForPlatform(platform), languages: null, answer: null };
}
