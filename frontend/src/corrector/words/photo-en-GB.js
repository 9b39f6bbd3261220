// British wording of the photograph, explanation and page-menu words.
import { plural } from "./format.js";

export default {
  explainWords: {
    practise: (n) => `Practise this · ${plural(n, "exercise", "exercises")}`,
  },
  pageMenuWords: {
    moves: { factorised: "You factorised." },
  },
};
