// British wording of the tools dock's words: only what differs from the
// American table.
export default {
  toolsWords: {
    howLaw: {
      t: "The distribution function of t comes from the regularised incomplete beta function.",
      quiQuadrado: "The distribution function comes from the regularised incomplete gamma function.",
    },
  },
};
