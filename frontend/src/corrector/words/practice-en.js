// The practice words in American English (the British overlay is in
// practice-en-GB.js): the practice screen, the "To practice" card
// of Today and the practice offered on a marked page.
import { isComputer } from "../device.js";
import { plural } from "./format.js";

export default {
  practiceWords: {
    title: (slip) => `Practice · ${slip}`,
    lessonTitle: (theme) => `Your turn · ${theme.charAt(0).toLowerCase()}${theme.slice(1)}`,
    position: (k, n) => `Exercise ${k} of ${n}`,
    next: (k, n) => `Next exercise · ${k} of ${n}`,
    setDone: (n) => `That was the last of the ${n} exercises of this set.`,
    nextSlip: (slip) => `Practice next · ${slip}`,
    choosing: "Choosing the exercise…",
    exercise: "The exercise",
    way: {
      point: "Mark the point on the axes, on a crossing of the grid, or type it on the keyboard. I can't read drawings in a photograph yet.",
      vertex: "Write in your notebook the x of the vertex, its y and the point V, one line under the other, and photograph it. I check each line.",
      written: "Write the working in your notebook, one line under the other, and photograph it. I check each step, as on your pages.",
    },
    remindRule: "Remind me of the rule",
    hideRule: "Hide the rule",
    markOnAxes: "Mark on the axes",
    drawOnAxes: "Draw on the axes",
    photograph: () => (isComputer() ? "Choose a photograph" : "Photograph your notebook"),
    choosePhoto: "Choose a photograph",
    byHand: "Write by hand",
    byKeyboard: "Type on the keyboard",
    from: {
      page: "Chosen to practice what went wrong on your page.",
      list: "Chosen to practice what went wrong on your pages of the last 14 days.",
      rules: "It is one of the three exercises of this rule. I check it line by line, as I do your pages.",
      theme: "It is one of the three exercises of this theme. I check it line by line, as I do your pages.",
    },
    toPractise: "To practice",
    failedOn: (n) => `Went wrong on ${plural(n, "page", "pages")} in the last 14 days.`,
    offer: (n) => `Practice this · ${plural(n, "exercise", "exercises")}`,
    practising: (slip) => `Practicing · ${slip}`,
  },
};
