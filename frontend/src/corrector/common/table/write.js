// How the theme table is written: a paragraph is a list of parts, text as
// plain strings and mathematics as {math} in Portuguese school notation.
// `p` splits a paragraph written with the mathematics between backticks, so
// that "Calcula `3-8`." becomes ["Calcula ", {math: "3-8"}, "."]; empty text
// parts are kept, because the English table names parts by their place.
export function p(text) {
  return String(text)
    .split("`")
    .map((piece, index) => (index % 2 === 0 ? piece : { math: piece }));
}

// A paragraph that is one line of mathematics, shown on its own.
export const line = (math) => ({ line: math });
