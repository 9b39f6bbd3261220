// Proposition 32 of book I of the "Elements" in three translations, side by
// side, and the steps of its proof, in Euclid's order. The three statements
// are quoted from translations in the public domain (Heath, 1908; Simson,
// 1756; Byrne, 1847); the steps are the Lumaro team's own wording.
export default {
  proposicao: "32",
  titulo: "The sum of the angles of a triangle",
  traducoes: [
    {
      livro: "b44",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Thomas L. Heath",
      ano: "1908",
      licenca: "Published in 1908; in the public domain.",
      obra: "The Thirteen Books of Euclid's Elements",
      texto: "In any triangle, if one of the sides be produced, the exterior angle is equal to the two interior and opposite angles, and the three interior angles of the triangle are equal to two right angles.",
    },
    {
      livro: "b30",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Robert Simson",
      ano: "1756",
      licenca: "Published in 1756; in the public domain.",
      obra: "The Elements of Euclid",
      texto: "If a side of any triangle be produced, the exterior angle is equal to the two interior and opposite angles; and the three interior angles of every triangle are equal to two right angles.",
    },
    {
      livro: "b33",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Oliver Byrne",
      ano: "1847",
      licenca: "Published in 1847; in the public domain.",
      obra: "The First Six Books of the Elements of Euclid",
      texto: "In any triangle, if any side be produced, the external angle is equal to the sum of the two internal and opposite angles, and the three internal angles of every triangle taken together are equal to two right angles.",
    },
  ],
  passos: [
    { mostra: "triangulo", texto: "Let $ABC$ be a triangle. Its three angles are $A$, $B$ and $C$." },
    { mostra: "prolonga", texto: "The side $BC$ is produced beyond $C$ to a point $D$. The angle $ACD$ is the exterior angle." },
    { mostra: "paralela", texto: "Through $C$ the straight line $CE$ is drawn parallel to the side $AB$." },
    { mostra: "alternos", texto: "The straight line $AC$ falls on the two parallels: the alternate angles $BAC$ and $ACE$ are equal. The corner $A$ fits into $ACE$." },
    { mostra: "correspondentes", texto: "The straight line $BD$ falls on the same parallels: the angle $ECD$ is equal to the angle $ABC$. The corner $B$ fits into $ECD$." },
    { mostra: "soma", texto: "At $C$, the three angles $ACB$, $ACE$ and $ECD$ fill the straight line $BD$: together they make two right angles, $180°$. They are the three angles of the triangle." },
  ],
};
