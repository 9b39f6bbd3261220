// The points and threads of the map, made from the idea modules when a tile is first asked for.
import { loadersOf, threadsOf } from "./build.js";

const loaders = loadersOf(import.meta.glob("../ideas/pt/*.js", { import: "default" }));
let made = null;

export default function points() {
  made ??= Promise.all(Object.values(loaders).map((load) => load())).then((ideas) => ({
    pontos: ideas.map((idea) => ({ id: idea.id, nome: idea.nome, curso: idea.curso, x: idea.lugar.x, y: idea.lugar.y })),
    fios: threadsOf(ideas),
  }));
  return made;
}
