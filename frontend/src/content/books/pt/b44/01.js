// Capítulo 1 de «Os Elementos», na tradução de Heath: a proposição 29 do
// livro I, os ângulos que uma reta faz com duas paralelas.
export default {
  livro: "b44",
  ficheiro: "01",
  id: "i",
  titulo: "Uma reta que corta duas paralelas",
  blocos: [
    { id: "i.0.1", tipo: "title", texto: "Capítulo 1. Uma reta que corta duas paralelas" },
    { id: "i.1.1", tipo: "heading", texto: "29." },
    { id: "i.1.2", tipo: "para", texto: "Uma reta que corta duas retas paralelas faz os ângulos alternos iguais entre si, o ângulo externo igual ao interno e oposto, e os ângulos internos do mesmo lado iguais a dois ângulos retos." },
    { id: "i.1.3", tipo: "figure", texto: "As paralelas $AB$ e $CD$ cortadas pela reta $EF$ nos pontos $G$ e $H$." },
    { id: "i.1.4", tipo: "formula", texto: "\\angle AGH = \\angle GHD" },
    { id: "i.2.1", tipo: "exercises", texto: "Exercícios" },
    { id: "i.2.2", tipo: "para", texto: "Dois ângulos internos do mesmo lado somam dois retos. Escreve a equação e resolve-a." },
    { id: "i.2.3", tipo: "exercise", texto: "Um dos ângulos mede $110$ graus: $x + 110 = 180$.", numero: "1", motor: "x + 110 = 180" },
  ],
  margem: {},
  exemplos: [],
};
