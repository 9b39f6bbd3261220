// A proposição 32 do livro I dos «Elementos» em três traduções, lado a lado,
// e os passos da sua demonstração, pela ordem de Euclides. As três traduções
// inglesas (Heath, 1908; Simson, 1756; Byrne, 1847) estão em domínio público;
// os textos portugueses e os passos são da equipa Lumaro.
export default {
  proposicao: "32",
  titulo: "A soma dos ângulos de um triângulo",
  traducoes: [
    {
      livro: "b44",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Thomas L. Heath",
      ano: "1908",
      licenca: "Texto de 1908, em domínio público; tradução portuguesa da equipa Lumaro.",
      obra: "The Thirteen Books of Euclid's Elements",
      texto: "Em qualquer triângulo, se se prolongar um dos lados, o ângulo externo é igual aos dois ângulos internos e opostos, e os três ângulos internos do triângulo são iguais a dois ângulos retos.",
    },
    {
      livro: "b30",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Robert Simson",
      ano: "1756",
      licenca: "Texto de 1756, em domínio público; tradução portuguesa da equipa Lumaro.",
      obra: "The Elements of Euclid",
      texto: "Se se prolongar um lado de um triângulo qualquer, o ângulo externo é igual aos dois ângulos internos e opostos; e os três ângulos internos de todo o triângulo são iguais a dois ângulos retos.",
    },
    {
      livro: "b33",
      capitulo: "03",
      bloco: "iii.1.2",
      tradutor: "Oliver Byrne",
      ano: "1847",
      licenca: "Texto de 1847, em domínio público; tradução portuguesa da equipa Lumaro.",
      obra: "The First Six Books of the Elements of Euclid",
      texto: "Em qualquer triângulo, se se prolongar um lado, o ângulo externo é igual à soma dos dois ângulos internos e opostos, e os três ângulos internos de todo o triângulo, juntos, são iguais a dois ângulos retos.",
    },
  ],
  passos: [
    { mostra: "triangulo", texto: "Seja $ABC$ um triângulo. Os seus três ângulos são $A$, $B$ e $C$." },
    { mostra: "prolonga", texto: "Prolonga-se o lado $BC$ para lá de $C$, até um ponto $D$. O ângulo $ACD$ é o ângulo externo." },
    { mostra: "paralela", texto: "Por $C$ traça-se a reta $CE$, paralela ao lado $AB$." },
    { mostra: "alternos", texto: "A reta $AC$ corta as duas paralelas: os ângulos alternos $BAC$ e $ACE$ são iguais. O canto $A$ cabe em $ACE$." },
    { mostra: "correspondentes", texto: "A reta $BD$ corta as mesmas paralelas: o ângulo $ECD$ é igual ao ângulo $ABC$. O canto $B$ cabe em $ECD$." },
    { mostra: "soma", texto: "Em $C$, os três ângulos $ACB$, $ACE$ e $ECD$ enchem a reta $BD$: juntos fazem dois ângulos retos, $180°$. São os três ângulos do triângulo." },
  ],
};
