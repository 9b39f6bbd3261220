// The keys of the writing screens: what each key shows, what it writes into
// the line and how it is spoken, in sets that follow the learner's notation
// (its decimal sign and its function names), plus the sets a practice
// exercise about angles or triangles adds.

// A key: `shows` its label, `writes` what it inserts, `kind` "letter" or
// "sign", `says` the words a reader of the screen hears, `does` "back" or
// "next" for the two keys that do not write, `pad` true for the keys of a
// calculator's block (the digits in rows of three, each row ended by an
// operation).
function key(shows, writes, kind, says) {
  return { shows, writes, kind, says };
}

const sign = (says) => (shows, writes = shows) => key(shows, writes, "sign", says[shows] ?? shows);
const letter = (says) => (shows) => key(shows, shows, "letter", says[shows] ?? shows);

// Slips whose exercises are about angles; and those about triangles and the
// trigonometric ratios.
export const ANGLE_SLIPS = ["solution-lost", "period-not-divided", "angle-swapped"];
export const TRIG_SLIPS = ["trig-swapped", "trig-value-swapped", "ratio-inverted", "times-for-divide", "angles-to-half-turn"];

// The two keys every set ends with.
export function endKeys(says) {
  return [
    { shows: "⌫", writes: "", kind: "sign", says: says["⌫"], does: "back" },
    { shows: "↵", writes: "", kind: "sign", says: says["↵"], does: "next" },
  ];
}

// The key sets for a notation: "numbers" and "letters" always, "angles" and
// "trig" for the practice exercises that need them. `triangle` is true for an
// exercise that starts from a triangle.
export function keySets(notation, says, practice = null, triangle = false) {
  const s = sign(says);
  const l = letter(says);
  const fn = notation?.functions ?? {};
  const named = (which) => which.map((name) => fn[name]).filter((name) => typeof name === "string" && name);
  const pad = (keys) => keys.map((one) => ({ ...one, pad: true }));
  const sets = {
    numbers: [
      ...pad([
        ...["7", "8", "9"].map(l),
        s("÷"),
        ...["4", "5", "6"].map(l),
        s("×"),
        ...["1", "2", "3"].map(l),
        s("−", "-"),
        l("0"),
        key(notation?.decimal ?? ".", ".", "sign", says.decimal ?? notation?.decimal ?? "."),
        s("="),
        s("+"),
      ]),
      s("("),
      s(")"),
      s("^"),
      s("/"),
    ],
    letters: [
      ...["x", "y", "z", "a", "b", "c", "n", "m"].map(l),
      ...named(["sine", "cosine", "tangent"]).map((name) => key(name, name, "sign", name)),
      s("("),
      s(")"),
      s("^"),
      s("/"),
      s("<"),
      s(">"),
      s("="),
      s("+"),
    ],
  };
  const slip = practice?.slip;
  if (ANGLE_SLIPS.includes(slip)) {
    sets.angles = [s("°"), s("π"), l("k"), s("α"), s("β"), s("∨"), s("±"), s("·", "·"), ...["180", "360"].map((n) => key(n, n, "sign", n))];
  }
  if (triangle || TRIG_SLIPS.includes(slip)) {
    sets.trig = [
      ...named(["sine", "cosine", "tangent", "arcsine", "arccosine", "arctangent"]).map((name) => key(name, name, "sign", name)),
      s("°"),
      s("√", "√("),
      s("x²", "^2"),
      s("α"),
      s("β"),
      s("/"),
    ];
  }
  return sets;
}

// The sign bar of the wide sheet.
export function signBar(says) {
  const s = sign(says);
  return [
    [s("÷"), s("×"), s("√", "√("), s("x²", "^2"), s("xⁿ", "^"), s("a/b", "/")],
    [s("("), s(")")],
    [s("≤"), s("≥"), s("≠"), s("±"), s("∨"), s(":")],
  ];
}

// The key sets of a keyboard drawn without the sign bar beside it (the
// narrow layout's): the bar's signs come as one more set after the letters,
// so that every sign the bar writes can be written on every width.
export function withBarSigns(sets, says) {
  const { numbers, letters, ...more } = sets;
  return { numbers, letters, signs: signBar(says).flat(), ...more };
}
