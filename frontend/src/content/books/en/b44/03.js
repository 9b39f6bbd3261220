// Chapter 3 of "The Elements", in Heath's translation: proposition 32 of
// book I, the exterior angle and the sum of the angles of a triangle.
export default {
  livro: "b44",
  ficheiro: "03",
  id: "iii",
  titulo: "The sum of the angles of a triangle",
  blocos: [
    { id: "iii.0.1", tipo: "title", texto: "Chapter 3. The sum of the angles of a triangle" },
    { id: "iii.1.1", tipo: "heading", texto: "32." },
    { id: "iii.1.2", tipo: "para", texto: "In any triangle, if one of the sides be produced, the exterior angle is equal to the two interior and opposite angles, and the three interior angles of the triangle are equal to two right angles." },
    { id: "iii.1.3", tipo: "figure", texto: "The triangle $ABC$ with the side $BC$ produced to $D$, and the straight line $CE$ parallel to $AB$." },
    { id: "iii.1.4", tipo: "para", texto: "Let $ABC$ be a triangle, and let one side of it, $BC$, be produced to $D$. Through the point $C$ let $CE$ be drawn parallel to the straight line $AB$." },
    { id: "iii.1.5", tipo: "para", texto: "Since $AB$ is parallel to $CE$, and $AC$ has fallen upon them, the alternate angles $BAC$ and $ACE$ are equal. Since $AB$ is parallel to $CE$, and the straight line $BD$ has fallen upon them, the exterior angle $ECD$ is equal to the interior and opposite angle $ABC$." },
    { id: "iii.1.6", tipo: "formula", texto: "\\angle ACD = \\angle BAC + \\angle ABC" },
    { id: "iii.1.7", tipo: "para", texto: "Let the angle $ACB$ be added to each: the angles $ACD$ and $ACB$ are equal to the three angles $ABC$, $BCA$ and $CAB$. But the angles $ACD$ and $ACB$ are equal to two right angles; therefore the three angles of the triangle are also equal to two right angles." },
    { id: "iii.1.8", tipo: "formula", texto: "\\angle A + \\angle B + \\angle C = 180^\\circ" },
    { id: "iii.2.1", tipo: "exercises", texto: "Exercises" },
    { id: "iii.2.2", tipo: "para", texto: "Write the equation of the third angle, in degrees, and solve it." },
    { id: "iii.2.3", tipo: "exercise", texto: "A triangle has angles of $67$ and $62$ degrees: $x + 67 + 62 = 180$.", numero: "1", motor: "x + 67 + 62 = 180" },
    { id: "iii.2.4", tipo: "exercise", texto: "An exterior angle is $130$ degrees and one of the opposite interior angles $70$: $x + 70 = 130$.", numero: "2", motor: "x + 70 = 130" },
  ],
  margem: {},
  exemplos: [],
};
