// A tabela de palavras do corretor em português de Portugal, posta sobre a
// inglesa: o que aqui faltar aparece em inglês.
import { deviceClass, isComputer } from "../device.js";
import { pagesInAccount } from "../pages.js";
import { dayAndMonth, dayHeading, daysAgo, formatNumber, joinList, nowSeconds, timeOfDay, wholeMegabytes } from "./format.js";
import screens from "./screens-pt-BR.js";
import practice from "./practice-pt-BR.js";
import questions from "./questions-pt-BR.js";
import photo from "./photo-pt-BR.js";
import board from "./board-pt-BR.js";
import slips from "./slips-pt-BR.js";
import themes from "./themes-pt-BR.js";
import library from "./library-pt-BR.js";
import updates from "./updates-pt-BR.js";
import tools from "./tools-pt-BR.js";
import lessons from "./lessons-pt-BR.js";
import help from "./help-pt-BR.js";
import figures from "./figures-pt-BR.js";
import account from "./account-pt-BR.js";
import live from "./live-pt-BR.js";

const COUNTS = ["um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez", "onze", "doze"];
const DEVICES = { telemovel: "telemóvel", tablet: "tablet", computador: "computador" };
const dates = { today: "hoje às", yesterday: "ontem às", on: "a" };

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

  countedWords: (count) => (Number.isInteger(count) && count >= 1 && count <= 12 ? COUNTS[count - 1] : formatNumber(count)),
  listed: (items) => joinList(items, " e ", false),
  megabytes: (bytes) => `${formatNumber(wholeMegabytes(bytes))} MB`,

  dates,
  when: (seconds, now = nowSeconds(), zone) => {
    const ago = daysAgo(seconds, now, zone);
    if (ago === 0) return `${dates.today} ${timeOfDay(seconds, zone)}`;
    if (ago === 1) return `${dates.yesterday} ${timeOfDay(seconds, zone)}`;
    return `${dates.on} ${dayAndMonth(seconds, zone)}`;
  },
  dateOf: (seconds, zone) => dayAndMonth(seconds, zone),
  dayOf: (seconds, zone) => dayHeading(seconds, zone),

  keepError: (code) =>
    code === "image_invalid" || code === "image_limit"
      ? "Esta imagem não se consegue abrir."
      : "Não foi possível guardar a fotografia. Tenta outra vez.",

  copyWords: {
    devices: DEVICES,
    get device() {
      return DEVICES[deviceClass()];
    },
    get where() {
      return pagesInAccount() ? "na tua conta" : `neste ${DEVICES[deviceClass()]}`;
    },
  },

  sheetWords: {
    get photograph() {
      return isComputer() ? "Escolher uma fotografia" : "Fotografar";
    },
    get zoom() {
      return isComputer() ? "Faz duplo clique para ampliar" : "Afasta dois dedos para ampliar";
    },
  },
};
