// Pages of earlier records through `open_notebook` with a "before" id.
import { useEffect, useState } from "react";

export function useEarlier(controller, view, { listKey, moreKey, beforeKey }) {
  const [earlier, setEarlier] = useState({ items: [], more: null, loading: false, error: null });
  const notebookId = view.notebook.id;
  useEffect(() => setEarlier({ items: [], more: null, loading: false, error: null }), [notebookId]);
  const older = earlier.items.filter((item) => !view[listKey].some((k) => k.id === item.id));
  const known = [...view[listKey], ...older];
  const more = earlier.more ?? view[moreKey];
  const load = (oldestId) => {
    setEarlier((old) => ({ ...old, loading: true, error: null }));
    controller.read("open_notebook", { notebookId, [beforeKey]: oldestId }).then(
      (answer) =>
        setEarlier((old) => ({
          items: [...old.items, ...(answer[listKey] || []).filter((item) => !old.items.some((o) => o.id === item.id))],
          more: Boolean(answer[moreKey]),
          loading: false,
          error: null,
        })),
      (error) => setEarlier((old) => ({ ...old, loading: false, error })),
    );
  };
  return { known, older, more, load, loading: earlier.loading, error: earlier.error };
}
