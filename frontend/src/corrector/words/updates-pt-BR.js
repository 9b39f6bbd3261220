// As palavras da oferta de atualização em português de Portugal: o aviso, o
// cartão da coluna e a folha das novidades.
import { deviceClass } from "../device.js";
import { formatNumber, wholeMegabytes } from "./format.js";

const DEVICES = { telemovel: "telemóvel", tablet: "tablet", computador: "computador" };

export default {
  updateWords: {
    noticeTitle: (version) => `Nova versão · ${version}`,
    noticeText: "Há uma versão nova da Lumaro.",
    noticeAction: "Atualizar",
    openStore: "Abrir a App Store",
    cardLabel: "Nova versão",
    sheetTitle: (version) => `Novidades da ${version}`,
    version: (version, size) => (size === null ? `Versão ${version}` : `Versão ${version} · ${formatNumber(wholeMegabytes(size))} MB`),
    staysNote: "As tuas páginas e o que aprendeste ficam como estão.",
    progress: (percent) => `${percent} % · podes continuar a trabalhar.`,
    keepWorking: "Podes continuar a trabalhar.",
    whatsNew: "Novidades",
    later: "Mais tarde",
    fetch: "Atualizar",
    apply: "Reiniciar e atualizar",
    retry: "Tentar outra vez",
    fetching: (version) => `A descarregar a ${version}`,
    ready: (version) => `A ${version} está pronta`,
    readyNote: "Fica instalada quando reiniciares.",
    installerTitle: "Há uma versão nova da Lumaro",
    install: "Instalar",
    installWhenDone: "Instalar quando acabar",
    handed: () => `O ${DEVICES[deviceClass()]} pede agora para a instalar.`,
    allow: "Permite à Lumaro instalar aplicações, no ecrã que se abriu, e volta aqui para instalar.",
    failed: {
      signature: { title: (version) => `A ${version} não foi instalada`, note: "Não passou na verificação." },
      install: { title: (version) => `Não consegui instalar a ${version}`, note: "Fecha a Lumaro e volta a abri-la." },
      network: { title: (version) => `Não consegui descarregar a ${version}`, note: "Tento outra vez mais tarde." },
    },
  },
};
