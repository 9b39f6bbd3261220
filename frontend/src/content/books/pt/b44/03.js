// Capítulo 3 de «Os Elementos», na tradução de Heath: a proposição 32 do
// livro I, o ângulo externo e a soma dos ângulos de um triângulo.
export default {
  livro: "b44",
  ficheiro: "03",
  id: "iii",
  titulo: "A soma dos ângulos de um triângulo",
  blocos: [
    { id: "iii.0.1", tipo: "title", texto: "Capítulo 3. A soma dos ângulos de um triângulo" },
    { id: "iii.1.1", tipo: "heading", texto: "32." },
    { id: "iii.1.2", tipo: "para", texto: "Em qualquer triângulo, se se prolongar um dos lados, o ângulo externo é igual aos dois ângulos internos e opostos, e os três ângulos internos do triângulo são iguais a dois ângulos retos." },
    { id: "iii.1.3", tipo: "figure", texto: "O triângulo $ABC$ com o lado $BC$ prolongado até $D$, e a reta $CE$ paralela a $AB$." },
    { id: "iii.1.4", tipo: "para", texto: "Seja $ABC$ um triângulo, e prolongue-se um dos seus lados, $BC$, até $D$. Pelo ponto $C$ trace-se $CE$ paralela à reta $AB$." },
    { id: "iii.1.5", tipo: "para", texto: "Como $AB$ é paralela a $CE$ e a reta $AC$ as corta, os ângulos alternos $BAC$ e $ACE$ são iguais. Como $AB$ é paralela a $CE$ e a reta $BD$ as corta, o ângulo externo $ECD$ é igual ao ângulo interno e oposto $ABC$." },
    { id: "iii.1.6", tipo: "formula", texto: "\\angle ACD = \\angle BAC + \\angle ABC" },
    { id: "iii.1.7", tipo: "para", texto: "Junte-se a ambos o ângulo $ACB$: os ângulos $ACD$ e $ACB$ são iguais aos três ângulos $ABC$, $BCA$ e $CAB$. Mas $ACD$ e $ACB$ são iguais a dois ângulos retos; logo os três ângulos do triângulo também o são." },
    { id: "iii.1.8", tipo: "formula", texto: "\\angle A + \\angle B + \\angle C = 180^\\circ" },
    { id: "iii.2.1", tipo: "exercises", texto: "Exercícios" },
    { id: "iii.2.2", tipo: "para", texto: "Escreve a equação do terceiro ângulo, em graus, e resolve-a." },
    { id: "iii.2.3", tipo: "exercise", texto: "Um triângulo tem ângulos de $67$ e $62$ graus: $x + 67 + 62 = 180$.", numero: "1", motor: "x + 67 + 62 = 180" },
    { id: "iii.2.4", tipo: "exercise", texto: "Um ângulo externo mede $130$ graus e um dos internos opostos $70$: $x + 70 = 130$.", numero: "2", motor: "x + 70 = 130" },
  ],
  margem: {},
  exemplos: [],
};
