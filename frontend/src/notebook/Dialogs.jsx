// The notebook interface's dialogs: rename, compare, notation, and the help
// and about texts.
import { useEffect, useState, useSyncExternalStore } from "react";

import { Button } from "../components/Button.jsx";
import { MathText } from "../components/MathText.jsx";
import { errorText } from "../errors.js";
import { dialogWords as words, foundationWorkspaceWords } from "../use-color-mode.js";
import { Dialog } from "./Dialog.jsx";
import { GraphView } from "./exploration/GraphView.jsx";
import { evaluationLatex, rootSummary, usesParameter } from "./exploration/polynomial.js";
import { formLatex } from "./mathitems.js";
import { CompareWorking } from "./document/CompareWorking.jsx";

export function RenameDialog({ controller, view, untitled, onClose, onRenamed, onExport }) {
  const [title, setTitle] = useState(view?.notebook?.title || untitled);
  const [saving, setSaving] = useState(false);
  const save = async (event) => {
    event.preventDefault();
    const trimmed = title.trim();
    if (!trimmed || saving) return;
    setSaving(true);
    try {
      await controller.mutate("rename_notebook", { title: trimmed });
      onRenamed();
    } catch {
      // The alert shows it; the dialog stays open.
      setSaving(false);
    }
  };
  return (
    <Dialog
      title={words.renameTitle}
      description={words.renameDescription}
      onOpenChange={(open) => !open && onClose()}
    >
      <form onSubmit={save} className="nb-rename-form">
        <label htmlFor="nb-rename-field">{words.nameField}</label>
        <input id="nb-rename-field" maxLength={200} value={title} onChange={(event) => setTitle(event.target.value)} />
        <div className="nb-dialog-footer">
          <Button type="submit" disabled={!title.trim() || saving || controller.getState().saving}>
            {words.saveName}
          </Button>
          <Button variant="ghost" onClick={onClose}>
            {words.keepExploring}
          </Button>
          <Button variant="outline" onClick={onExport}>
            {words.exportNotebook}
          </Button>
        </div>
      </form>
    </Dialog>
  );
}

// c − 1, c and c + 1 as exact rationals: the numerator moves by one denominator.
export function shiftParameter(parameter, by) {
  const numerator = BigInt(parameter.numerator);
  const denominator = BigInt(parameter.denominator);
  return { numerator: String(numerator + BigInt(by) * denominator), denominator: parameter.denominator };
}

export function CompareDialog({ controller, invoke, onClose }) {
  const view = controller.view();
  if (view?.mathDocument) {
    return (
      <Dialog title={foundationWorkspaceWords.compareTitle} wide onOpenChange={(open) => !open && onClose()}>
        <CompareWorking controller={controller} view={view} />
        <div className="nb-dialog-footer">
          <Button variant="ghost" onClick={onClose}>
            {words.close}
          </Button>
        </div>
      </Dialog>
    );
  }
  return <CompareParameters controller={controller} invoke={invoke} onClose={onClose} />;
}

function CompareParameters({ controller, invoke, onClose }) {
  const [state, setState] = useState({ status: "loading" });
  // The accepted revision now: a change while the dialog is open makes the
  // previews stale.
  const currentRevision = useSyncExternalStore(controller.subscribe, () => controller.view()?.mathRevision?.id ?? null);
  useEffect(() => {
    let live = true;
    (async () => {
      try {
        await controller.flushPending();
        const id = controller.getState().currentId;
        const view = await controller.refresh(id);
        if (!view?.mathRevision || !view.result) {
          if (live) setState({ status: "none" });
          return;
        }
        const base = view.mathRevision.parameter || { numerator: "0", denominator: "1" };
        const cases = await Promise.all(
          [-1, 0, 1].map((by) => {
            const parameter = shiftParameter(base, by);
            return invoke("preview_math", {
              notebookId: id,
              mathRevisionId: view.mathRevision.id,
              parameter,
              domain: view.mathRevision.domain,
            }).then(
              (answer) => ({ parameter, answer }),
              (error) => ({ parameter, error: errorText(error) }),
            );
          }),
        );
        const now = controller.view(id);
        const stale =
          now?.mathRevision?.id !== view.mathRevision.id ||
          cases.some((item) => item.answer && item.answer.mathRevisionId !== view.mathRevision.id);
        if (live) setState(stale ? { status: "stale" } : { status: "ready", cases, revision: view.mathRevision.id });
      } catch (error) {
        if (live) setState({ status: "failed", error: errorText(error) });
      }
    })();
    return () => {
      live = false;
    };
  }, [controller, invoke]);
  const shown = state.status === "ready" && state.revision !== currentRevision ? { status: "stale" } : state;
  return (
    <Dialog title={words.compareTitle} description={words.compareDescription} wide onOpenChange={(open) => !open && onClose()}>
      {shown.status === "loading" ? <p role="status">{words.calculating}</p> : null}
      {shown.status === "none" ? <p>{words.acceptToCompare}</p> : null}
      {shown.status === "stale" ? <p>{words.compareStale}</p> : null}
      {shown.status === "failed" ? <p role="alert">{shown.error}</p> : null}
      {shown.status === "ready" && shown.cases[0]?.answer?.result?.dependsOnC === false ? <p>{words.noParameter}</p> : null}
      {shown.status === "ready" ? (
        <div className="nb-compare">
          {shown.cases.map((item) => (
            <div key={item.parameter.numerator} className="nb-compare-case">
              <div className="small-label">
                c = {item.parameter.denominator === "1" ? item.parameter.numerator : `${item.parameter.numerator}/${item.parameter.denominator}`}
              </div>
              {item.error ? (
                <p>{item.error}</p>
              ) : (
                <>
                  <MathText text={formLatex(item.answer?.result?.forms?.expanded || "")} />
                  {item.answer?.result ? <GraphView result={item.answer.result} evaluation={item.answer.evaluation} mode="features" onMode={() => {}} /> : null}
                  {evaluationLatex(item.answer?.evaluation) ? <MathText text={evaluationLatex(item.answer.evaluation)} /> : null}
                  {item.answer?.result ? <p className="nb-muted">{rootSummary(item.answer.result).text ?? <MathText text={rootSummary(item.answer.result).latex} />}</p> : null}
                </>
              )}
            </div>
          ))}
        </div>
      ) : null}
      <div className="nb-dialog-footer">
        <Button variant="ghost" onClick={onClose}>
          {words.close}
        </Button>
      </div>
    </Dialog>
  );
}

export function HelpDialog({ kind, providers, onClose }) {
  const handwriting = providers?.recognitionAvailable ? words.myscriptConfigured : words.credentialsNeeded;
  const companion = providers?.tutorAvailable ? words.modelConfigured(providers.tutorModel || "") : words.credentialsNeeded;
  return (
    <Dialog title={kind === "help" ? words.helpTitle : words.aboutTitle} onOpenChange={(open) => !open && onClose()}>
      <p>{words.aboutWriting}</p>
      <p>{words.aboutSaving}</p>
      {kind === "help" ? (
        <div className="nb-help">
          {words.helpSections.map(([title, text], index) => (
            <section key={title}>
              <h3>{title}</h3>
              <p>{text}</p>
              {index === 0 ? (
                <pre className="nb-help-example">{words.helpExample.join("\n")}</pre>
              ) : null}
            </section>
          ))}
        </div>
      ) : null}
      <p className="nb-providers">
        {words.handwriting} {handwriting} · {words.companion} {companion}
      </p>
      <div className="nb-dialog-footer">
        <Button variant="ghost" onClick={onClose}>
          {words.close}
        </Button>
      </div>
    </Dialog>
  );
}

const rational = (value) =>
  !value ? "" : value.denominator === "1" ? String(value.numerator) : `${value.numerator}/${value.denominator}`;

export function NotationDialog({ view, onClose }) {
  const result = view?.result || null;
  return (
    <Dialog title={words.notationTitle} description={words.notationDescription} onOpenChange={(open) => !open && onClose()}>
      <div className="eyebrow">{words.fragmentLabel}</div>
      <ul className="nb-rules">
        {words.fragmentRules.map((rule) => (
          <li key={rule}>{rule}</li>
        ))}
      </ul>
      {result ? (
        <div className="nb-notation-result">
          <MathText text={formLatex(result.forms?.expanded || result.expression || "")} display />
          <p>
            {words.domain} {result.domain === "complex" ? words.complexNumbers : words.realNumbers}
            {usesParameter(view?.mathRevision?.acceptedInput ?? view?.mathRevision?.expression ?? result.expression) ? `${words.parameterIs}${rational(result.parameter)}` : "."}
          </p>
          <ul className="nb-checks">
            {(result.checks || []).map((check) => (
              <li key={check.label}>
                {check.label}: <MathText text={`${check.left} ${check.verified ? "=" : "\\ne"} ${check.right}`} />
              </li>
            ))}
          </ul>
        </div>
      ) : (
        <p>{words.acceptToEstablish}</p>
      )}
      <div className="nb-dialog-footer">
        <Button variant="ghost" onClick={onClose}>
          {words.close}
        </Button>
      </div>
    </Dialog>
  );
}
