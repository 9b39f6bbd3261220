// British wording of the board: only what differs from the American table.
import { say } from "./parts.js";

export default {
  boardWords: {
    moves: {
      "each-term": () => say`I multiply each term in the first bracket by the second bracket.`,
      "minus-one": () => say`I write the minus sign as ${{ math: "(-1)" }} times the bracket.`,
      distribute: (v) => (v.by ? say`I multiply each term in the bracket by ${v.by}.` : say`I open the bracket.`),
      square: () => say`I write the square as the bracket times itself.`,
    },
  },
};
