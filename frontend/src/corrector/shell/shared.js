// What every corrector screen shares with the shell: the command client, the
// one list of the learner's pages, and the catalogue that routes are checked
// against (filled by the study screens as they arrive).
import { invokeCommand } from "../../frame/client.js";
import { createPageList } from "../pages/list.js";
import { PRACTICE_SLIPS } from "../practice/table.js";
import { CONTENT, lessonKeys } from "../lessons/content.js";
import { SCENE_CATALOGUE, SCENE_KEYS } from "../scenes/catalogue.js";
import { routeCatalogue } from "../themes/table.js";
import { EMPTY_CATALOGUE } from "./route.js";

export const invoke = (name, args) => invokeCommand(name, args);

export const pageList = createPageList(() => invoke("list_page_markings", {}));

// Book lessons are checked against both languages' keys (they are the same).
const bookLessons = [...new Set([...lessonKeys(CONTENT.pt), ...lessonKeys(CONTENT.en)])];

export const catalogue = { ...EMPTY_CATALOGUE, ...routeCatalogue(), scenes: SCENE_KEYS, sceneIds: Object.fromEntries(SCENE_CATALOGUE.map((entry) => [entry.id, entry.key])), practiceSlips: PRACTICE_SLIPS, bookLessons };

// A notebook command in its envelope, read against a fresh revision; a
// revision conflict is tried once more with a newer one.
export async function notebookCommand(command, notebookId, payload, uuid = () => globalThis.crypto.randomUUID(), call = invoke) {
  const commandId = uuid();
  const attempt = async () => {
    const view = await call("open_notebook", { notebookId });
    return call(command, { commandId, notebookId, expectedRevision: view.notebook.revision, payload });
  };
  try {
    return await attempt();
  } catch (error) {
    if (error?.code !== "revision_conflict") throw error;
    return attempt();
  }
}
