// Chapter 2 of "The Elements", in Heath's translation: proposition 31 of
// book I, drawing a parallel through a point.
export default {
  livro: "b44",
  ficheiro: "02",
  id: "ii",
  titulo: "Drawing a parallel",
  blocos: [
    { id: "ii.0.1", tipo: "title", texto: "Chapter 2. Drawing a parallel" },
    { id: "ii.1.1", tipo: "heading", texto: "31." },
    { id: "ii.1.2", tipo: "para", texto: "Through a given point to draw a straight line parallel to a given straight line." },
    { id: "ii.1.3", tipo: "para", texto: "Let $A$ be the given point and $BC$ the given straight line. Let a point $D$ be taken at random on $BC$, and let $AD$ be joined. At $A$ let the angle $DAE$ be made equal to the angle $ADC$: since the alternate angles are equal, the straight line $EA$ is parallel to $BC$." },
    { id: "ii.2.1", tipo: "exercises", texto: "Exercises" },
    { id: "ii.2.2", tipo: "para", texto: "The alternate angles are equal. Write the equation and solve it." },
    { id: "ii.2.3", tipo: "exercise", texto: "The angle $ADC$ is $75$ degrees, and the angle $DAE$ is $x + 35$: $x + 35 = 75$.", numero: "1", motor: "x + 35 = 75" },
  ],
  margem: {},
  exemplos: [],
};
