// How each book stands on the shelf: the presentation table, whose key
// order is the shelf order, and the courses in the order of the shelves.
export const COURSES = Object.freeze([
  "pre-algebra",
  "algebra",
  "geometria",
  "trigonometria",
  "logica",
  "pre-calculo",
  "calculo",
  "probabilidades",
  "estatistica",
  "matematica-discreta",
]);

// The idea that a book's card "The ideas of this book" opens the idea map on.
export const BOOK_IDEAS = Object.freeze({ b28: "fazer-o-mesmo-aos-dois-lados", b44: "as-nocoes-comuns", b30: "as-nocoes-comuns", b33: "as-nocoes-comuns" });

export const SHELF = Object.freeze({
  b24: {
    short: "A balança",
    signature: "Ribeiro · Vieira",
    caption: "Ribeiro e Vieira, 2024",
    edition: "Lisboa, 2024, a partir de *The Balance and the Numbers*",
    en: { caption: "Ribeiro and Vieira, 2024", edition: "Lisbon, 2024, from *The Balance and the Numbers*", short: "The balance" },
    course: "pre-algebra",
    background: "#2f5d50",
    ink: "#f4efe2",
    emblem: { w: 40, h: 24, svg: '<path d="M2 20h36M20 20V4M6 8h28M6 8l-4 8h8zM34 8l-4 8h8z" fill="none" stroke="currentColor" stroke-width="2"/>' },
  },
  b23: {
    short: "Equações",
    signature: "Equipa Lumaro",
    caption: "Equipa Lumaro, 2026",
    edition: "Lisboa, 2026, *Equações, passo a passo*",
    en: { caption: "The Lumaro team, 2026", edition: "Lisbon, 2026, *Equações, passo a passo*", signature: "The Lumaro team", short: "Equations" },
    course: "algebra",
    background: "#1f3a5f",
    ink: "#f7f2e7",
    emblem: { w: 40, h: 24, svg: '<path d="M4 8h12M4 16h12M24 12h12M30 6v12" fill="none" stroke="currentColor" stroke-width="2.5"/>' },
  },
  b44: {
    short: "Os Elementos",
    signature: "Euclides",
    caption: "Euclides, na tradução de Heath, 1908",
    edition: "Cambridge, 1908, *The Thirteen Books of Euclid's Elements*",
    en: { caption: "Euclid, in Heath's translation, 1908", edition: "Cambridge, 1908, *The Thirteen Books of Euclid's Elements*", signature: "Euclid", short: "The Elements" },
    course: "geometria",
    background: "#6b3a2a",
    ink: "#f6eddc",
    emblem: { w: 40, h: 24, svg: '<path d="M4 21L20 3l16 18zM20 3v18" fill="none" stroke="currentColor" stroke-width="2"/>' },
  },
});

// A book's presentation in the language shown.
export function presentation(id, english) {
  const row = SHELF[id];
  if (!row) return null;
  return english ? { ...row, ...row.en } : row;
}

// The shelves: one per course that has books, in course order, the books in
// shelf order.
export function shelves(livros) {
  const known = new Set(livros.map((book) => book.id));
  const order = Object.keys(SHELF).filter((id) => known.has(id));
  return COURSES.map((course) => ({ course, books: order.filter((id) => SHELF[id].course === course).map((id) => livros.find((book) => book.id === id)) })).filter(
    (shelf) => shelf.books.length > 0,
  );
}
