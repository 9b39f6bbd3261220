// The learning help (the page menu's switch): on unless the learner turned it
// off. With it on, a wrong line opens its explanation and a right one its
// small steps.
import { readKey, writeKey } from "../common/storage.js";

const LEARNING_HELP = "lumaro-learning-help";

export const learningHelpOn = () => readKey(LEARNING_HELP) !== "0";

export function keepLearningHelp(on) {
  writeKey(LEARNING_HELP, on ? null : "0");
}
