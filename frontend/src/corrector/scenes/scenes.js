// Every scene the page carries, by key: the one module the scene screen
// loads on demand.
import angulos from "./content/angulos.jsx";
import aposta from "./content/aposta.jsx";
import balanca from "./content/balanca.jsx";

export const SCENES = Object.freeze({ balanca, aposta, angulos });
