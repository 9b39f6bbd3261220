// The document's kept working steps, read one by one in the document's order,
// each with its id; a step that cannot be read is left out. Read again when
// the list of steps changes.
import { useEffect, useState } from "react";

// What "Keep in Working" sends for an analysis a topic ran: the operation's
// own arguments, without the run's notebook and request, on the given
// document. The kept step then returns to the same item version, recipe and
// inputs.
export function keptRun(args, baseDocumentId) {
  const { notebookId, requestId, ...kept } = args && typeof args === "object" ? args : {};
  return { ...kept, baseDocumentId };
}

export function useWorkingSteps(controller, view) {
  const ids = view.mathDocument?.document?.workingStepIds || [];
  const key = ids.join(",");
  const [steps, setSteps] = useState([]);
  useEffect(() => {
    let live = true;
    Promise.all(ids.map((stepId) => controller.read("read_working_step", { notebookId: view.notebook.id, stepId }).then((answer) => ({ stepId, answer }), () => null))).then(
      (list) => live && setSteps(list.filter(Boolean)),
    );
    return () => {
      live = false;
    };
  }, [controller, view.notebook.id, key]);
  return steps;
}
