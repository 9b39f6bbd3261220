// The words of the update offer in English: its notice, the side card and the
// sheet of release notes.
import { deviceClass } from "../device.js";
import { formatNumber, wholeMegabytes } from "./format.js";

const DEVICES = { telemovel: "phone", tablet: "tablet", computador: "computer" };

export default {
  updateWords: {
    noticeTitle: (version) => `New version · ${version}`,
    noticeText: "There's a new version of Lumaro.",
    noticeAction: "Update",
    openStore: "Open the App Store",
    cardLabel: "New version",
    sheetTitle: (version) => `What's new in ${version}`,
    version: (version, size) => (size === null ? `Version ${version}` : `Version ${version} · ${formatNumber(wholeMegabytes(size))} MB`),
    staysNote: "Your pages and what you've learnt stay as they are.",
    progress: (percent) => `${percent} % · you can keep working.`,
    keepWorking: "You can keep working.",
    whatsNew: "What's new",
    later: "Later",
    fetch: "Update",
    apply: "Restart and update",
    retry: "Try again",
    fetching: (version) => `Downloading ${version}`,
    ready: (version) => `${version} is ready`,
    readyNote: "It's installed when you restart.",
    installerTitle: "There's a new version of Lumaro",
    install: "Install",
    installWhenDone: "Install when it's done",
    handed: () => `Your ${DEVICES[deviceClass()]} is now asking to install it.`,
    allow: "Let Lumaro install apps, on the screen that opened, then come back here to install.",
    failed: {
      signature: { title: (version) => `${version} was not installed`, note: "It didn't pass the check." },
      install: { title: (version) => `I couldn't install ${version}`, note: "Close Lumaro and open it again." },
      network: { title: (version) => `I couldn't download ${version}`, note: "I'll try again later." },
    },
  },
};
