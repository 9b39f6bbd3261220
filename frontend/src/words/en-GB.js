// British English overlay of the notebook interface's table: only what reads
// differently from the American base.
export default {
  inkWords: {
    eraser: "Use rubber",
  },
  workspaceWords: {
    actions: { erase: "rubbing out" },
  },
  integerWorkspaceWords: {
    operations: { integer_factorisation: "Prime factorisation" },
    claimKinds: { primeFactorisation: "Complete prime factorisation" },
  },
};
