// British wording of the practice words: only what differs from the American
// table.
import { isComputer } from "../device.js";
import { plural } from "./format.js";

export default {
  practiceWords: {
    title: (slip) => `Practise · ${slip}`,
    way: {
      vertex: "Write in your exercise book the x of the vertex, its y and the point V, one line under the other, and photograph it. I check each line.",
      written: "Write the working in your exercise book, one line under the other, and photograph it. I check each step, as on your pages.",
    },
    photograph: () => (isComputer() ? "Choose a photograph" : "Photograph your exercise book"),
    from: {
      page: "Chosen to practise what went wrong on your page.",
      list: "Chosen to practise what went wrong on your pages of the last 14 days.",
    },
    toPractise: "To practise",
    offer: (n) => `Practise this · ${plural(n, "exercise", "exercises")}`,
    practising: (slip) => `Practising · ${slip}`,
    nextSlip: (slip) => `Practise next · ${slip}`,
    asks: { "Calcula o declive": "Work out the gradient", Fatoriza: "Factorise" },
    problems: {
      P51b: "In a class of 30 pupils, 40% come by bus. How many pupils do not come by bus?",
      P83c: "The two acute angles α of a set square are equal. How big is each one?",
    },
  },
};
