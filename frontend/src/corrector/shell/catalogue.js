// The catalogue that routes are checked against, filled from the study
// screens' tables: the shell reads every route through it and hands it to the
// screens that read places of their own (the live room's desk).
import { CONTENT, lessonKeys } from "../lessons/content.js";
import { PRACTICE_SLIPS } from "../practice/table.js";
import { SCENE_CATALOGUE, SCENE_KEYS } from "../scenes/catalogue.js";
import { EMPTY_CATALOGUE } from "../common/route.js";
import { routeCatalogue } from "../common/table.js";

// Book lessons are checked against both languages' keys (they are the same).
const bookLessons = [...new Set([...lessonKeys(CONTENT.pt), ...lessonKeys(CONTENT.en)])];

export const catalogue = { ...EMPTY_CATALOGUE, ...routeCatalogue(), scenes: SCENE_KEYS, sceneIds: Object.fromEntries(SCENE_CATALOGUE.map((entry) => [entry.id, entry.key])), practiceSlips: PRACTICE_SLIPS, bookLessons };
