// The review dialog of a topic investigation. The topic screens and their
// native reviews are not part of this version: the dialog says so at once and
// shows the reading it was opened with, rather than sending a review that
// can only be refused.
import { Button } from "../../components/Button.jsx";
import { foundationWorkspaceWords as fw } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";

export function TopicDialog({ topic, input = null, onClose }) {
  const name = fw.topicNames[topic] || topic;
  return (
    <Dialog
      title={fw.topicTitles[topic] || name}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <Button variant="outline" onClick={onClose}>
          {fw.close}
        </Button>
      }
    >
      <p role="status" className="nb-topic-unavailable">
        {fw.topicUnavailable(name)}
      </p>
      {input?.text ? (
        <div className="nb-topic-input">
          <div className="small-label">{input.label || fw.topicReading}</div>
          <pre>{input.text}</pre>
        </div>
      ) : null}
      <p className="nb-muted">{fw.topicKept}</p>
    </Dialog>
  );
}
