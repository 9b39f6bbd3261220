// As palavras da caixa de perguntas: perguntar sobre uma página, uma linha,
// uma lição ou uma figura, por escrito ou de viva voz.
import { plural } from "./format.js";

export default {
  questionWords: {
    title: "Pergunta o que quiseres",
    earlier: "As tuas perguntas",
    readyHeading: "Pergunta uma destas",
    readyFigure: ["O que mostra?", "Com números", "Passo a passo", "Porque muda assim?"],
    field: "Escreve a tua pergunta",
    fieldAfterPrepared: "Ou escreve a tua pergunta",
    fieldAfterReady: "Ou nas tuas palavras",
    ask: "Perguntar",
    asking: "A responder…",
    close: "Fechar",
    say: "Dizer a pergunta",
    stop: "Parar, e escrever o que disse",
    heard: "Ouvido. Corrige o que for preciso, e pergunta.",
    nothingHeard: "Não se ouviu nada. Tenta outra vez, ou escreve-a.",
    noMicrophone: "O microfone não está disponível aqui. Escreve a pergunta.",
    refusals: {
      closed: "As perguntas com as tuas palavras não estão abertas agora. As de cima respondem já.",
      offline: "Sem ligação. A pergunta fica escrita; envia-a quando houver rede.",
      unconfigured: "Não há nenhum serviço de explicações configurado neste computador, por isso aqui as perguntas não têm resposta. A pergunta fica escrita.",
      unchecked: "Esta resposta tinha uma conta errada, e não ta mostro. Diz a pergunta de outra maneira, ou abre a resolução.",
      refused: "Não consigo responder a isto aqui. Pergunta sobre a lição ou o exercício.",
      size: (n) => `A pergunta pode ter até ${plural(n, "carácter", "caracteres")}.`,
      limit: "Já se fizeram muitas perguntas hoje a partir desta rede. Voltam amanhã.",
      other: "A Lumaro não conseguiu responder agora. Tenta outra vez daqui a pouco.",
    },
  },
};
