// What both map modules share: the ten courses on a circle of radius 900
// around the origin ("pre-algebra" at the top), tiles of 600 map units, and
// the search index made from the idea modules.
export const COURSES = ["pre-algebra", "algebra", "geometria", "trigonometria", "logica", "pre-calculo", "calculo", "probabilidades", "estatistica", "matematica-discreta"];
export const RADIUS = 900;
export const TILE = 600;

export function centres() {
  return Object.fromEntries(
    COURSES.map((id, at) => {
      const angle = -Math.PI / 2 + (2 * Math.PI * at) / COURSES.length;
      return [id, { x: Math.round(RADIUS * Math.cos(angle)), y: Math.round(RADIUS * Math.sin(angle)) }];
    }),
  );
}

export const tileKeyOf = (x, y) => `${Math.floor(x / TILE)}_${Math.floor(y / TILE)}`;

// The points and threads of one tile: the ideas inside it and the threads
// that leave from them.
export function tileOf(key, pontos, fios) {
  const inside = pontos.filter((ponto) => tileKeyOf(ponto.x, ponto.y) === key);
  const ids = new Set(inside.map((ponto) => ponto.id));
  return { pontos: inside, fios: fios.filter((fio) => ids.has(fio.de)) };
}

export const idOfFile = (file) => file.replace(/^.*\/(.*)\.js$/, "$1");

// The idea modules by id, as loaders.
export const loadersOf = (files) => Object.fromEntries(Object.entries(files).map(([file, load]) => [idOfFile(file), load]));

// The search index: each idea with its text and the book places it lives in.
export async function indexOf(loaders) {
  const ideas = await Promise.all(Object.values(loaders).map((load) => load()));
  return ideas.map((idea) => ({
    id: idea.id,
    nome: idea.nome,
    curso: idea.curso,
    tema: idea.tema,
    diz: idea.texto,
    onde: (idea.vive ?? []).filter((place) => place.livro).map((place) => `${place.livro} ${place.bloco}`),
  }));
}

// The threads between ideas, once each, from their connections.
export function threadsOf(ideas) {
  const seen = new Set();
  const out = [];
  for (const idea of ideas) {
    for (const link of idea.ligacoes ?? []) {
      const key = [idea.id, link.outra.id].sort().join(" ");
      if (seen.has(key)) continue;
      seen.add(key);
      out.push({ de: idea.id, para: link.outra.id, tipo: link.tipo });
    }
  }
  return out;
}
