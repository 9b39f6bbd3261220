// The corrector's English word table, the base that every overlay lies over.
import { deviceClass, isComputer } from "../device.js";
import { pagesInAccount } from "../pages.js";
import { dayAndMonth, dayHeading, daysAgo, formatNumber, joinList, nowSeconds, timeOfDay, wholeMegabytes } from "./format.js";
import screens from "./screens-en.js";
import practice from "./practice-en.js";
import questions from "./questions-en.js";
import photo from "./photo-en.js";
import board from "./board-en.js";
import slips from "./slips-en.js";
import themes from "./themes-en.js";
import library from "./library-en.js";
import updates from "./updates-en.js";
import tools from "./tools-en.js";
import lessons from "./lessons-en.js";
import help from "./help-en.js";
import figures from "./figures-en.js";
import account from "./account-en.js";
import live from "./live-en.js";

const COUNTS = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"];
const DEVICES = { telemovel: "phone", tablet: "tablet", computador: "computer" };
const dates = { today: "today at", yesterday: "yesterday at", on: "on" };

export default {
  slips,
  ...screens,
  ...practice,
  ...photo,
  ...board,
  ...themes,
  ...questions,
  ...updates,
  ...tools,
  ...library,
  ...lessons,
  ...help,
  ...figures,
  ...account,
  ...live,

  // A count from one to twelve spelled out; any other as digits.
  countedWords: (count) => (Number.isInteger(count) && count >= 1 && count <= 12 ? COUNTS[count - 1] : formatNumber(count)),
  listed: (items) => joinList(items, " and ", true),
  megabytes: (bytes) => `${formatNumber(wholeMegabytes(bytes))} MB`,

  dates,
  // "today at 14:05", "yesterday at 09:30", else "on" with the day and month.
  when: (seconds, now = nowSeconds(), zone) => {
    const ago = daysAgo(seconds, now, zone);
    if (ago === 0) return `${dates.today} ${timeOfDay(seconds, zone)}`;
    if (ago === 1) return `${dates.yesterday} ${timeOfDay(seconds, zone)}`;
    return `${dates.on} ${dayAndMonth(seconds, zone)}`;
  },
  dateOf: (seconds, zone) => dayAndMonth(seconds, zone),
  dayOf: (seconds, zone) => dayHeading(seconds, zone),

  // A photograph that could not be kept.
  keepError: (code) =>
    code === "image_invalid" || code === "image_limit"
      ? "This picture can't be opened."
      : "The photograph could not be saved. Please try again.",

  copyWords: {
    devices: DEVICES,
    get device() {
      return DEVICES[deviceClass()];
    },
    get where() {
      return pagesInAccount() ? "in your account" : `on this ${DEVICES[deviceClass()]}`;
    },
  },

  sheetWords: {
    get photograph() {
      return isComputer() ? "Choose a photograph" : "Photograph";
    },
    get zoom() {
      return isComputer() ? "Double-click to zoom in" : "Spread two fingers to zoom in";
    },
  },
};
