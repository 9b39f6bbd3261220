// The page-source controller's context, and the extraction activity bar the
// shell shows under its header while a job runs.
import { createContext, useContext, useSyncExternalStore } from "react";

import { Button } from "../components/Button.jsx";
import { sourcePagesWords as words } from "../use-color-mode.js";
import { activityState } from "./pageSource.js";

export const PageSourceContext = createContext(null);

// The page-source controller and its state, redrawn on every change.
export function usePageSource() {
  const pages = useContext(PageSourceContext);
  const state = useSyncExternalStore(pages ? pages.subscribe : noSubscribe, pages ? pages.getState : noState);
  return [pages, state];
}
const noSubscribe = () => () => {};
const noState = () => null;

// The extraction job's activity bar, in the shell under the header.
export function ExtractionBar({ onViewPages, titleOf }) {
  const [pages, state] = usePageSource();
  const job = activityState(state?.activity);
  if (!pages || !job) return null;
  const activity = state.activity;
  const here = activity.notebookId === pages.notebookId();
  const title = here ? null : titleOf?.(activity.notebookId);
  return (
    <div className="nb-activity" role="status" data-testid="extraction-activity">
      <span>{job.waiting ? words.waitingToSave : words.extracting(job.done, job.total)}</span>
      {title ? <span className="nb-muted">{words.inNotebook(title)}</span> : null}
      <Button variant="ghost" size="sm" onClick={() => onViewPages?.(activity.notebookId)}>
        {words.viewPages}
      </Button>
      {job.waiting ? (
        <Button variant="outline" size="sm" onClick={() => pages.retryResultSave()}>
          {words.retrySave}
        </Button>
      ) : (
        <Button variant="outline" size="sm" onClick={() => pages.cancelExtraction()}>
          {words.stop}
        </Button>
      )}
    </div>
  );
}

