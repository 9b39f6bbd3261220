// Talking to us: what goes with a message (the device read from the user
// agent, the account number in two groups of three) and what the learner
// reads for each answer of `account_help_message`.
export const MESSAGE_LIMIT = 2000;

// "Android <version>", "iPhone · iOS <version>", "iPad · iOS <version>",
// else "Mac", "Windows", "Linux", else the platform.
export function deviceText(userAgent = "", platform = "") {
  const ua = String(userAgent);
  const android = /Android\s+([\d.]+)/.exec(ua);
  if (android) return `Android ${android[1]}`;
  const ios = /(iPhone|iPad)[^)]*OS\s+([\d_]+)/.exec(ua);
  if (ios) return `${ios[1]} · iOS ${ios[2].replace(/_/g, ".")}`;
  if (/Macintosh|Mac OS X/.test(ua)) return "Mac";
  if (/Windows/.test(ua)) return "Windows";
  if (/Linux|X11/.test(ua)) return "Linux";
  return String(platform ?? "");
}

export const accountNumber = (id) => (/^\d{6}$/.test(String(id ?? "")) ? `${id.slice(0, 3)} ${id.slice(3)}` : String(id ?? ""));

export const messageLength = (text) => Array.from(String(text ?? "")).length;

// The answer as the contact screen reads it: {sent: true} or {refused}.
export function readSent(answer) {
  if (answer?.ok === true) return { sent: true };
  const refused = typeof answer?.refused === "string" ? answer.refused : "other";
  return { sent: false, refused };
}

// What the service will refuse, for the screen to show as the learner types
// (the service itself decides when the message is sent).
export function checkMessage(text) {
  if (!String(text ?? "").trim()) return "help_empty";
  if (messageLength(text) > MESSAGE_LIMIT) return "help_long";
  return null;
}

export async function sendMessage(invoke, { text, from, device }) {
  try {
    return readSent(await invoke("account_help_message", { text, from, device }));
  } catch {
    return { sent: false, refused: "other" };
  }
}

export function refusalText(refused, words) {
  const r = words.refusals;
  return Object.prototype.hasOwnProperty.call(r, refused) && refused !== "other" ? r[refused] : r.other;
}
