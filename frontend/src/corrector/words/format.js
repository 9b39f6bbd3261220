// Numbers, lists, sizes and dates as the word tables write them, in the
// locale's own formatting (`intl` of the chosen locale).
import { dayDifference, intlOf, timeZone, wallClock } from "../../frame/locale.js";

// A number with at most one decimal place.
export function formatNumber(value, locale = intlOf()) {
  return new Intl.NumberFormat(locale, { maximumFractionDigits: 1 }).format(Number(value));
}

// The form of a word that agrees with `count` by the locale's plural rule:
// "is" or "are", "entra" or "entram".
export function formOf(count, one, other, locale = intlOf()) {
  return new Intl.PluralRules(locale).select(Number(count)) === "one" ? one : other;
}

// "1 page", "3 pages": the form chosen by the locale's plural rule.
export function plural(count, one, other, locale = intlOf()) {
  return `${formatNumber(count, locale)} ${formOf(count, one, other, locale)}`;
}

// Items joined with `and` before the last; with `serial`, more than two items
// also take a comma before it ("a, b, and c").
export function joinList(items, and, serial) {
  const list = (items || []).map(String);
  if (list.length <= 1) return list.join("");
  if (list.length === 2) return `${list[0]}${and}${list[1]}`;
  return `${list.slice(0, -1).join(", ")}${serial ? "," : ""}${and}${list[list.length - 1]}`;
}

// A size in whole megabytes, at least 1.
export function wholeMegabytes(bytes) {
  return Math.max(1, Math.round(Number(bytes) / (1024 * 1024)) || 0);
}

const zoneOption = (zone) => (zone ? { timeZone: zone } : {});

export function timeOfDay(seconds, zone = timeZone(), locale = intlOf()) {
  return new Intl.DateTimeFormat(locale, { hour: "2-digit", minute: "2-digit", ...zoneOption(zone) }).format(new Date(seconds * 1000));
}

export function dayAndMonth(seconds, zone = timeZone(), locale = intlOf()) {
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "long", ...zoneOption(zone) }).format(new Date(seconds * 1000));
}

// The weekday, day and month, with a capital first letter.
export function dayHeading(seconds, zone = timeZone(), locale = intlOf()) {
  const text = new Intl.DateTimeFormat(locale, { weekday: "long", day: "numeric", month: "long", ...zoneOption(zone) }).format(
    new Date(seconds * 1000),
  );
  return text.charAt(0).toLocaleUpperCase(locale) + text.slice(1);
}

// How many calendar days a moment lies before `now` (0 today, 1 yesterday),
// both in seconds, by the local calendar of the time zone.
export function daysAgo(seconds, now, zone = timeZone()) {
  return dayDifference(wallClock(seconds, zone), wallClock(now, zone));
}

export const nowSeconds = () => Date.now() / 1000;

// A copy's size as the copy screens show it: under a million bytes in whole
// kilobytes (at least 1), else megabytes with one decimal under ten and
// whole ones above.
export function copySize(bytes, locale = intlOf()) {
  const value = Math.max(0, Number(bytes) || 0);
  if (value < 1_000_000) {
    const kb = Math.max(1, Math.round(value / 1000));
    return `${new Intl.NumberFormat(locale, { useGrouping: false }).format(kb)} KB`;
  }
  const mb = value / 1_000_000;
  const digits = mb < 10 ? 1 : 0;
  const shown = mb < 10 ? Math.floor(mb * 10) / 10 : Math.round(mb);
  return `${new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }).format(shown)} MB`;
}
