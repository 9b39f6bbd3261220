// What every corrector screen shares with the shell: the command client and
// the one list of the learner's pages.
import { invokeCommand } from "../../frame/client.js";
import { createPageList } from "../pages/list.js";

export const invoke = (name, args) => invokeCommand(name, args);

export const pageList = createPageList(() => invoke("list_page_markings", {}));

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
