// What the sign-in and e-mail screens share: the code field's rule, the
// device's name as the account lists it, and the sentence for a refusal.
import { words } from "../strings.js";

export const CODE_LENGTH = 6;
export const RESEND_SECONDS = 60;

// Only digits, at most six.
export const codeOf = (typed) => String(typed ?? "").replace(/\D+/g, "").slice(0, CODE_LENGTH);

const DEVICE_NAMES = { macos: "Mac", ios: "iPhone", android: "Android", windows: "Windows", linux: "Linux" };
export const deviceNameOf = (platform) => DEVICE_NAMES[platform] ?? words.accountWords.device;

// The refusal a failed confirmation is told as: a disk that cannot keep the
// account (no room, or its files could not be written) as the disk, never
// as the network, and never in the system's own words.
export function failureRefusal(error) {
  if (error?.code === "storage_unwritable") return "room";
  if (error?.code === "account_unavailable") return "disk";
  return "offline";
}

// A refusal's sentence, and whether the help on codes goes with it.
export function refusalOf(answer) {
  const r = words.accountWords.refused;
  const why = answer?.refused;
  switch (why) {
    case "wait":
      return { text: r.wait(Number.isFinite(answer.seconds) ? answer.seconds : RESEND_SECONDS), help: false };
    case "many":
    case "too_many":
      return { text: r.many, help: false };
    case "offline":
      return { text: r.offline, help: false };
    case "room":
      return { text: r.room, help: false };
    case "disk":
      return { text: r.disk, help: false };
    case "contact":
      return { text: r.contact, help: false };
    case "code":
      return { text: r.code, help: answer?.tries === 0 };
    case "used":
    case "late":
    case "expired":
    case "tries":
      return { text: r.used, help: true };
    default:
      return { text: r.other, help: false };
  }
}
