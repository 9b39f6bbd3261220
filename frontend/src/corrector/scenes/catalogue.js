// The scenes the corrector offers: the key (the scene's name in routes and
// in the engine), its id, the titles, the course and the time of the frame
// a card shows. Small, so that routes and course lists know the scenes
// before the scene module itself is loaded.
export const SCENE_CATALOGUE = Object.freeze([
  { key: "balanca", id: "a-balanca", title: "A balança", en: "The balance", domain: "algebra", still: 7 },
  { key: "aposta", id: "o-seno-de-60", title: "O seno de 60°", en: "The sine of 60°", domain: "trigonometria", still: 10 },
  { key: "angulos", id: "os-angulos-do-triangulo", title: "Os ângulos do triângulo", en: "The angles of a triangle", domain: "geometria", still: 8 },
]);

export const SCENE_KEYS = Object.freeze(SCENE_CATALOGUE.map((entry) => entry.key));

// The scenes shown in a language ("pt" or "en"), of one course or of all.
export function scenesOf(language, domain = null) {
  return SCENE_CATALOGUE.filter((entry) => (!entry.only || entry.only === language) && (domain === null || entry.domain === domain));
}

// The catalogue entry of a scene named by its id or its key, or null.
export const sceneOf = (name) => SCENE_CATALOGUE.find((entry) => entry.id === name || entry.key === name) ?? null;
