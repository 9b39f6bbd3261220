// The start-up gate group: loaded once the chooser settles on "notebook".
export { StartupGate } from "./StartupGate.jsx";
