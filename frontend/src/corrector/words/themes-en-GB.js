// British wording of the theme words: only what differs from the American
// table.
import { isComputer } from "../device.js";
import { plural } from "./format.js";

export default {
  themeWords: {
    domains: { "pre-calculo": "Pre-calculus" },
    waiting: (n) => `${plural(n, "mistake", "mistakes")} to practise`,
    photographTry: () => (isComputer() ? "Choose the photograph of your try" : "Photograph my try"),
    pathQuestionNote: "You can change path whenever you like.",
  },
};
