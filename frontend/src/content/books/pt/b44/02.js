// Capítulo 2 de «Os Elementos», na tradução de Heath: a proposição 31 do
// livro I, traçar uma paralela por um ponto.
export default {
  livro: "b44",
  ficheiro: "02",
  id: "ii",
  titulo: "Traçar uma paralela",
  blocos: [
    { id: "ii.0.1", tipo: "title", texto: "Capítulo 2. Traçar uma paralela" },
    { id: "ii.1.1", tipo: "heading", texto: "31." },
    { id: "ii.1.2", tipo: "para", texto: "Por um ponto dado, traçar uma reta paralela a uma reta dada." },
    { id: "ii.1.3", tipo: "para", texto: "Seja $A$ o ponto dado e $BC$ a reta dada. Tome-se em $BC$ um ponto $D$ ao acaso e trace-se $AD$. Em $A$, faça-se o ângulo $DAE$ igual ao ângulo $ADC$: como os ângulos alternos são iguais, a reta $EA$ é paralela a $BC$." },
    { id: "ii.2.1", tipo: "exercises", texto: "Exercícios" },
    { id: "ii.2.2", tipo: "para", texto: "Os ângulos alternos são iguais. Escreve a equação e resolve-a." },
    { id: "ii.2.3", tipo: "exercise", texto: "O ângulo $ADC$ mede $75$ graus, e o ângulo $DAE$ é $x + 35$: $x + 35 = 75$.", numero: "1", motor: "x + 35 = 75" },
  ],
  margem: {},
  exemplos: [],
};
