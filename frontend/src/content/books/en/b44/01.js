// Chapter 1 of "The Elements", in Heath's translation: proposition 29 of
// book I, the angles a straight line makes with two parallels.
export default {
  livro: "b44",
  ficheiro: "01",
  id: "i",
  titulo: "A straight line falling on two parallels",
  blocos: [
    { id: "i.0.1", tipo: "title", texto: "Chapter 1. A straight line falling on two parallels" },
    { id: "i.1.1", tipo: "heading", texto: "29." },
    { id: "i.1.2", tipo: "para", texto: "A straight line falling on parallel straight lines makes the alternate angles equal to one another, the exterior angle equal to the interior and opposite angle, and the interior angles on the same side equal to two right angles." },
    { id: "i.1.3", tipo: "figure", texto: "The parallels $AB$ and $CD$ cut by the straight line $EF$ at the points $G$ and $H$." },
    { id: "i.1.4", tipo: "formula", texto: "\\angle AGH = \\angle GHD" },
    { id: "i.2.1", tipo: "exercises", texto: "Exercises" },
    { id: "i.2.2", tipo: "para", texto: "Two interior angles on the same side make two right angles. Write the equation and solve it." },
    { id: "i.2.3", tipo: "exercise", texto: "One of the angles is $110$ degrees: $x + 110 = 180$.", numero: "1", motor: "x + 110 = 180" },
  ],
  margem: {},
  exemplos: [],
};
