// As palavras da prática em português: o ecrã "Praticar", o cartão "Para
// treinar" de "Hoje" e a prática oferecida numa página corrigida.
import { isComputer } from "../device.js";
import { plural } from "./format.js";

export default {
  practiceWords: {
    title: (slip) => `Praticar · ${slip}`,
    lessonTitle: (theme) => `Agora tu · ${theme.charAt(0).toLowerCase()}${theme.slice(1)}`,
    position: (k, n) => `Exercício ${k} de ${n}`,
    next: (k, n) => `Exercício seguinte · ${k} de ${n}`,
    setDone: (n) => `Foi o último dos ${n} exercícios desta série.`,
    nextSlip: (slip) => `Praticar a seguir · ${slip}`,
    choosing: "A escolher o exercício…",
    exercise: "O exercício",
    way: {
      point: "Marca o ponto no referencial, num cruzamento da quadrícula, ou escreve‑o com o teclado. Ainda não leio desenhos numa fotografia.",
      vertex: "Escreve no teu caderno o x do vértice, o seu y e o ponto V, uma linha por baixo da outra, e fotografa-a. Confiro cada linha.",
      written: "Escreve a resolução no teu caderno, uma linha por baixo da outra, e fotografa-a. Confiro cada passo, como nas tuas páginas.",
    },
    remindRule: "Lembrar a regra",
    hideRule: "Esconder a regra",
    markOnAxes: "Marcar no referencial",
    drawOnAxes: "Desenhar no referencial",
    photograph: () => (isComputer() ? "Escolher uma fotografia" : "Fotografar o caderno"),
    choosePhoto: "Escolher uma fotografia",
    byHand: "Escrever à mão",
    byKeyboard: "Escrever no teclado",
    from: {
      page: "Escolhido para treinar o que falhou na tua página.",
      list: "Escolhido para treinar o que falhou nas tuas páginas dos últimos 14 dias.",
      rules: "É um dos três exercícios desta regra. Confiro-o linha a linha, como as tuas páginas.",
      theme: "É um dos três exercícios deste tema. Confiro-o linha a linha, como as tuas páginas.",
    },
    toPractise: "Para treinar",
    failedOn: (n) => `Falhou em ${plural(n, "página", "páginas")} nos últimos 14 dias.`,
    offer: (n) => `Praticar isto · ${plural(n, "exercício", "exercícios")}`,
    practising: (slip) => `A praticar · ${slip}`,
  },
};
