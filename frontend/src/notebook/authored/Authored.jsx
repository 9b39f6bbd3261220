// The authored explorations, shown full-window: a desk of invitations, the
// polynomial x² + 2x + c with its scripted companion, the structure studio,
// the discovery page and the explorations' journal, with the dialogs that
// name an investigation, give the polynomial a new start and tell what
// Lumaro is. They run in the page alone: their state lives in local storage
// (state.js) and they send no command.
import { useEffect, useRef, useState } from "react";

import { Button } from "../../components/Button.jsx";
import { appWords as words, authoredSnapshotWords as snap, captureDialogWords as capture } from "../../use-color-mode.js";
import { Dialog } from "../Dialog.jsx";
import {
  C_MAX,
  C_MIN,
  COMPOSITIONS,
  ELEMENTS,
  EXPORT_NAME,
  FILTERS,
  LENSES,
  clampC,
  findNotes,
  identityOf,
  imaginaryPart,
  journalExport,
  keepCurrent,
  loadArchive,
  loadNotes,
  polynomialAt,
  realRoots,
  saveArchive,
  saveNotes,
  star,
  studioProperties,
  verdictOf,
} from "./state.js";
import "./authored.css";

// The pages the exploration's bar offers. Its desk, where an exploration
// opened on it begins, is not among them: "Leave the exploration" is the one
// way back to a desk, and the desk's invitations are the bar's pages.
const NAV_PAGES = ["workspace", "studio", "discover", "journal"];
const shown = (n) => (Math.round(n * 100) / 100).toString().replace("-", "−");

function Graph({ c }) {
  const [x0, x1, y0, y1] = [-4, 2, -3, 6];
  const px = (x) => ((x - x0) / (x1 - x0)) * 320;
  const py = (y) => 200 - ((y - y0) / (y1 - y0)) * 200;
  const points = [];
  for (let i = 0; i <= 120; i += 1) {
    const x = x0 + ((x1 - x0) * i) / 120;
    const y = Math.max(y0 - 1, Math.min(y1 + 1, polynomialAt(c, x)));
    points.push(`${px(x).toFixed(1)},${py(y).toFixed(1)}`);
  }
  return (
    <svg className="ax-graph" viewBox="0 0 320 200" role="img" aria-label={words.graph}>
      <line x1="0" x2="320" y1={py(0)} y2={py(0)} className="ax-axis" />
      <line x1={px(0)} x2={px(0)} y1="0" y2="200" className="ax-axis" />
      <polyline points={points.join(" ")} className="ax-curve" fill="none" />
      {realRoots(c).map((root) => (
        <circle key={root} cx={px(root)} cy={py(0)} r="4" className="ax-root" />
      ))}
      <circle cx={px(-1)} cy={py(c - 1)} r="3" className="ax-vertex" />
    </svg>
  );
}

function RootsText({ c, domain }) {
  const roots = realRoots(c);
  if (verdictOf(c) === "zero") return <p>{words.repeated}</p>;
  if (roots.length) return <p>{roots.map(shown).join(", ")}</p>;
  const imaginary = imaginaryPart(c);
  if (domain === "complex" && imaginary !== null) {
    return (
      <p>
        {words.complexRoots}: −1 ± {shown(imaginary)}i
      </p>
    );
  }
  return <p>{words.noRealRoots}</p>;
}

function Lens({ lens, c, domain }) {
  if (lens === "graph") return <Graph c={c} />;
  if (lens === "forms") {
    return (
      <div>
        <p>{words.polynomial.replace("c", shown(c))}</p>
        <p>
          {words.completed}: (x + 1)² + ({shown(c - 1)})
        </p>
      </div>
    );
  }
  if (lens === "roots") {
    return (
      <div>
        <p className="small-label">{words.realRoots}</p>
        <RootsText c={c} domain={domain} />
      </div>
    );
  }
  if (lens === "geometry") {
    return (
      <div>
        <p>{words.vertex(shown(c - 1))}</p>
        <p className="nb-muted">{words.geometryNote}</p>
      </div>
    );
  }
  return <p className="nb-muted">{words.connectionsNote}</p>;
}

function Workspace({ record, change, onSaveInvestigation }) {
  const [watching, setWatching] = useState(false);
  const [startOpen, setStartOpen] = useState(false);
  const [imageNote, setImageNote] = useState(null);
  const setC = (value) => {
    const next = clampC(value);
    if (next === null || next === record.c) return;
    change({ previousC: record.c, c: next, typedC: String(next) });
  };
  useEffect(() => {
    if (!watching) return undefined;
    let c = -1;
    change({ previousC: record.c, c, typedC: "-1" });
    const timer = setInterval(() => {
      c = Math.round((c + 0.2) * 10) / 10;
      change({ c, typedC: String(c) });
      if (c >= 3) {
        clearInterval(timer);
        setWatching(false);
      }
    }, 120);
    return () => clearInterval(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [watching]);
  const recognition = record.messages.find((message) => message.kind === "recognition");
  const addImages = async (files) => {
    const list = [...(files || [])].filter((file) => file.type.startsWith("image/"));
    if (!list.length) return setImageNote(snap.noImage);
    try {
      const added = [];
      for (const file of list) {
        const url = await new Promise((resolve, reject) => {
          const reader = new FileReader();
          reader.onload = () => resolve(reader.result);
          reader.onerror = reject;
          reader.readAsDataURL(file);
        });
        await new Promise((resolve, reject) => {
          const image = new Image();
          image.onload = resolve;
          image.onerror = reject;
          image.src = url;
        });
        added.push(url);
      }
      setImageNote(null);
      change({ sources: [...record.sources, ...added], sourceMode: "pages" });
    } catch {
      setImageNote(snap.badImage);
    }
  };
  const walk = words.walk;
  const step = Math.min(walk.length - 1, Math.max(0, record.proofStep));
  return (
    <div className="ax-workspace">
      <section className="ax-panel" aria-label={words.pages.workspace}>
        <h2 className="ax-title">{words.polynomial}</h2>
        <label className="nb-field-label" htmlFor="ax-c">
          {words.parameter} = {shown(record.c)}
        </label>
        <input id="ax-c" type="range" min={C_MIN} max={C_MAX} step="0.1" value={record.c} onChange={(event) => setC(event.target.value)} />
        <div className="nb-row">
          <Button size="sm" variant="outline" onClick={() => setC(record.c - 0.1)}>
            {words.decrease}
          </Button>
          <Button size="sm" variant="outline" onClick={() => setC(record.c + 0.1)}>
            {words.increase}
          </Button>
          <Button size="sm" variant="ghost" disabled={record.previousC === record.c} onClick={() => change({ c: record.previousC, previousC: record.c, typedC: String(record.previousC) })}>
            {words.undo}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setWatching((was) => !was)}>
            {watching ? words.stopWatching : words.watch}
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setStartOpen(true)}>
            {words.newStart}
          </Button>
        </div>
        <div className="nb-row">
          <label className="nb-field-label">
            {words.domain}{" "}
            <select value={record.domain} onChange={(event) => change({ domain: event.target.value })}>
              {Object.entries(words.domains).map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <div role="tablist" className="nb-tabs" aria-label={words.lensesLabel}>
          {LENSES.map((name) => (
            <button key={name} type="button" role="tab" className="nb-tab" aria-selected={record.lens === name} onClick={() => change({ lens: name })}>
              {words.lenses[name]}
            </button>
          ))}
        </div>
        <div role="tabpanel" className="nb-lens ax-lens">
          <Lens lens={record.lens} c={record.c} domain={record.domain} />
        </div>
        <p className="ax-verdict" role="status">
          {words.verdicts[verdictOf(record.c)]}
        </p>
        <label className="nb-field-label">
          {words.addPages}{" "}
          <input type="file" accept="image/*" multiple onChange={(event) => addImages(event.target.files)} />
        </label>
        {imageNote ? <p className="nb-muted">{imageNote}</p> : null}
      </section>

      <section className="ax-panel" aria-label={words.holdTitle}>
        <h3>{words.holdTitle}</h3>
        <div className="ax-cases">
          {words.cases.map((item) => (
            <article key={item.title} className="nb-card ax-case" data-current={record.c === item.c}>
              <div className="eyebrow">{item.title}</div>
              <p>{item.note}</p>
              <Button size="sm" variant="outline" onClick={() => setC(item.c)} aria-label={`${words.tryCase}: ${item.title}`}>
                {words.tryCase}
              </Button>
            </article>
          ))}
        </div>
        <h3>{words.walkTitle}</h3>
        <div className="ax-walk">
          <div className="eyebrow">{walk[step].title}</div>
          <p>{walk[step].body}</p>
          {step === walk.length - 1 ? <p className="ax-verdict">{words.verdicts[verdictOf(record.c)]}</p> : null}
          <div className="nb-row">
            <Button size="sm" variant="outline" disabled={step === 0} onClick={() => change({ proofStep: step - 1 })}>
              {words.walkPrevious}
            </Button>
            <span className="small-label">{words.walkStep(step + 1, walk.length)}</span>
            <Button size="sm" variant="outline" disabled={step === walk.length - 1} onClick={() => change({ proofStep: step + 1 })}>
              {words.walkNext}
            </Button>
          </div>
        </div>
      </section>

      <section className="ax-panel ax-companion" aria-label={words.companion}>
        <h3 className="small-label">{words.companion}</h3>
        <ul className="ax-messages">
          <li className="nb-message">{words.firstMessage}</li>
          <li className="nb-message">{words.recognitionQuestion}</li>
          {recognition ? (
            <li className="nb-message">{recognition.text}</li>
          ) : (
            <li className="nb-row">
              <Button size="sm" variant="outline" onClick={() => change({ sampleWriting: true, messages: [...record.messages, { kind: "recognition", text: words.recognitionThanks }] })}>
                {words.recognitionYes}
              </Button>
              <Button size="sm" variant="ghost" onClick={() => change({ sampleWriting: false, messages: [...record.messages, { kind: "recognition", text: words.recognitionRetry }] })}>
                {words.recognitionAgain}
              </Button>
            </li>
          )}
          {record.messages
            .filter((message) => message.kind !== "recognition")
            .map((message, i) => (
              <li key={i} className={message.kind === "question" ? "nb-message nb-message-mine" : "nb-message"}>
                {message.text}
              </li>
            ))}
        </ul>
        <form
          className="nb-row"
          onSubmit={(event) => {
            event.preventDefault();
            if (!record.question.trim()) return;
            change({ question: "", messages: [...record.messages, { kind: "question", text: record.question.trim() }, { kind: "answer", text: words.scriptedAnswer }] });
          }}
        >
          <label className="ax-grow">
            <span className="nb-field-label">{words.yourQuestion}</span>
            <input type="text" value={record.question} maxLength={600} onChange={(event) => change({ question: event.target.value })} />
          </label>
          <Button size="sm" type="submit">
            {words.ask}
          </Button>
        </form>
        <Button size="sm" variant="outline" onClick={onSaveInvestigation}>
          {words.saveInvestigation}
        </Button>
      </section>
      {startOpen ? <StartDialog c={record.c} onClose={() => setStartOpen(false)} onUse={(c) => (setC(c), setStartOpen(false))} /> : null}
    </div>
  );
}

function StartDialog({ c, onClose, onUse }) {
  const [value, setValue] = useState(String(c));
  const number = clampC(value);
  return (
    <Dialog
      title={capture.startTitle}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {capture.cancel}
          </Button>
          <Button disabled={number === null} onClick={() => onUse(number)}>
            {capture.useStart}
          </Button>
        </>
      }
    >
      <label className="nb-field-label" htmlFor="ax-start">
        {capture.constantLabel}
      </label>
      <input id="ax-start" type="number" min={C_MIN} max={C_MAX} step="0.1" value={value} onChange={(event) => setValue(event.target.value)} />
    </Dialog>
  );
}

function SaveDialog({ title, onClose, onSave }) {
  const [value, setValue] = useState(title);
  return (
    <Dialog
      title={capture.saveTitle}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <>
          <Button variant="outline" onClick={onClose}>
            {capture.cancel}
          </Button>
          <Button disabled={!value.trim()} onClick={() => onSave(value.trim())}>
            {capture.saveToJournal}
          </Button>
        </>
      }
    >
      <label className="nb-field-label" htmlFor="ax-title">
        {capture.titleLabel}
      </label>
      <input id="ax-title" type="text" maxLength={120} value={value} onChange={(event) => setValue(event.target.value)} />
    </Dialog>
  );
}

function Studio({ record, change }) {
  const k = record.k;
  const [a, b] = record.tableSelection;
  const properties = studioProperties(k);
  const checks = [
    [words.closed, properties.closed],
    [words.commutative, properties.commutative],
    [words.associative, properties.associative],
  ];
  return (
    <div className="ax-studio">
      <section className="ax-panel">
        <div className="eyebrow">{words.studioEyebrow}</div>
        <h2 className="ax-title">{words.operation}</h2>
        <label className="nb-field-label" htmlFor="ax-k">
          {words.shift} = {k}
        </label>
        <input id="ax-k" type="range" min="0" max="4" step="1" value={k} onChange={(event) => change({ k: Number(event.target.value) })} />
        <table className="ax-table" aria-label={words.table}>
          <thead>
            <tr>
              <th scope="col">⋆</th>
              {ELEMENTS.map((column) => (
                <th key={column} scope="col">
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {ELEMENTS.map((row) => (
              <tr key={row} className={row === identityOf(k) ? "ax-identity" : ""}>
                <th scope="row">{row}</th>
                {ELEMENTS.map((column) => (
                  <td key={column}>
                    <button
                      type="button"
                      className="ax-cell"
                      aria-pressed={row === a && column === b}
                      aria-label={words.cell(row, column, star(row, column, k))}
                      onClick={() => change({ tableSelection: [row, column] })}
                    >
                      {star(row, column, k)}
                    </button>
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
        <p role="status">{words.computation(a, b, k, a + b + k, star(a, b, k))}</p>
        <p>{words.identityRow(identityOf(k))}</p>
      </section>
      <section className="ax-panel" aria-label={words.properties}>
        <h3>{words.properties}</h3>
        <ul className="ax-properties">
          {checks.map(([name, holds]) => (
            <li key={name}>
              {name} · {holds ? words.holds : "—"}
            </li>
          ))}
          <li>
            {words.identity} · {words.identityIs} {words.identityRule} = {properties.identity}
          </li>
        </ul>
      </section>
    </div>
  );
}

function Discover({ record, change, onKeep, kept }) {
  const ideas = words.ideas.filter((idea) => record.discoveryFilter === "All ideas" || idea.kind === record.discoveryFilter);
  return (
    <div className="ax-discover">
      <div className="eyebrow">{words.discoverEyebrow}</div>
      <div className="nb-row" role="group" aria-label={words.filtersLabel}>
        {FILTERS.map((filter, i) => (
          <Button key={filter} size="sm" variant={record.discoveryFilter === filter ? "secondary" : "ghost"} aria-pressed={record.discoveryFilter === filter} onClick={() => change({ discoveryFilter: filter })}>
            {words.filters[i]}
          </Button>
        ))}
        <Button size="sm" variant="outline" onClick={() => change({ discoveryRound: (record.discoveryRound + 1) % 3 })}>
          {words.anotherAngle}
        </Button>
        <span className="small-label">{words.round(record.discoveryRound)}</span>
      </div>
      <div className="nb-cards">
        {ideas.map((idea) => (
          <article key={idea.title} className="nb-card">
            <div className="eyebrow">{idea.kind}</div>
            <h3>{idea.title}</h3>
            <p>{idea.rounds[record.discoveryRound % idea.rounds.length]}</p>
            {idea.title === words.squarePattern ? (
              <Button size="sm" variant="outline" onClick={onKeep}>
                {words.keep}
              </Button>
            ) : null}
          </article>
        ))}
      </div>
      {kept ? <p role="status">{kept}</p> : null}
    </div>
  );
}

function Journal({ notes, onExport, exported }) {
  const [search, setSearch] = useState("");
  const found = findNotes(notes, search);
  return (
    <div className="ax-journal">
      <h2 className="ax-title">{words.journalTitle}</h2>
      <div className="nb-row">
        <label className="ax-grow">
          <span className="nb-field-label">{words.find}</span>
          <input type="search" value={search} onChange={(event) => setSearch(event.target.value)} />
        </label>
        <Button size="sm" variant="outline" onClick={onExport}>
          {words.export}
        </Button>
      </div>
      {exported ? <p role="status">{exported}</p> : null}
      {found.length ? (
        <ul className="ax-notes">
          {found.map((note, i) => (
            <li key={i} className="nb-card">
              <div className="eyebrow">
                {words.kinds[note.kind] ?? ""} · {note.date ?? ""}
              </div>
              <h3>{note.title}</h3>
              <p>{note.question}</p>
            </li>
          ))}
        </ul>
      ) : (
        <div>
          <p>{words.nothingFound}</p>
          <Button size="sm" variant="ghost" onClick={() => setSearch("")}>
            {words.showAll}
          </Button>
        </div>
      )}
    </div>
  );
}

function Desk({ onGo }) {
  return (
    <div className="ax-desk">
      <h2 className="ax-title">{words.deskTitle}</h2>
      <div className="nb-cards">
        <article className="nb-card">
          <div className="eyebrow">{words.questionEyebrow}</div>
          <h3>
            {words.questionTitle[0]} <em>{words.questionTitle[1]}</em>
          </h3>
          <p>{words.questionNote}</p>
          <Button variant="outline" onClick={() => onGo("workspace")} aria-label={`${words.open}: ${words.pages.workspace}`}>
            {words.open}
          </Button>
        </article>
        <article className="nb-card">
          <div className="eyebrow">{words.makeEyebrow}</div>
          <h3>{words.makeTitle}</h3>
          <Button variant="outline" onClick={() => onGo("studio")} aria-label={`${words.open}: ${words.pages.studio}`}>
            {words.open}
          </Button>
        </article>
        <article className="nb-card">
          <div className="eyebrow">{words.patternEyebrow}</div>
          <h3>{words.patternTitle}</h3>
          <Button variant="outline" onClick={() => onGo("discover")} aria-label={`${words.open}: ${words.pages.discover}`}>
            {words.open}
          </Button>
        </article>
      </div>
    </div>
  );
}

function About({ composition, onComposition, onClose }) {
  const [step, setStep] = useState(0);
  return (
    <Dialog
      title={words.aboutTitle}
      onOpenChange={(open) => !open && onClose()}
      footer={
        <Button variant="outline" onClick={onClose}>
          {words.close}
        </Button>
      }
    >
      <div className="ax-compositions" role="group" aria-label={words.aboutTitle}>
        {words.compositions.map(([id, name, note]) => (
          <button key={id} type="button" className="nb-card ax-composition" aria-pressed={composition === id} onClick={() => onComposition(id)}>
            <strong>{name}</strong> <span className="nb-muted">{note}</span>
          </button>
        ))}
      </div>
      <div className="eyebrow">
        {words.walkthrough} {step + 1}
      </div>
      <p>{words.walkthroughSteps[step]}</p>
      <div className="nb-row">
        {words.walkthroughSteps.map((_, i) => (
          <button key={i} type="button" className="ax-dot" aria-label={words.walkthroughDot(i)} aria-pressed={i === step} onClick={() => setStep(i)} />
        ))}
      </div>
    </Dialog>
  );
}

export function AuthoredExploration({ initialPage = "desk", onExitExploration, storage = globalThis.localStorage, download = downloadText }) {
  const [archive, setArchive] = useState(() => loadArchive(storage, { page: initialPage }));
  const [journal, setJournal] = useState(() => loadNotes(storage, words.starting));
  const [dialog, setDialog] = useState(null);
  const [note, setNote] = useState(null);
  const [kept, setKept] = useState(null);
  const [exported, setExported] = useState(null);
  const [refused, setRefused] = useState(false);
  const latest = useRef(archive);
  latest.current = archive;
  const record = archive.current;

  const change = (patch) => {
    setArchive((was) => {
      const next = { ...was, current: { ...was.current, ...patch, updatedAt: new Date().toISOString() } };
      if (!saveArchive(next, storage) && !next.blocked) setRefused(true);
      return next;
    });
  };
  // Leaving a page for the desk, or the exploration, keeps the investigation
  // in the archive first; a store that refuses keeps the exploration open.
  const keep = () => {
    const next = keepCurrent(latest.current);
    if (!saveArchive(next, storage)) {
      setRefused(true);
      return false;
    }
    setArchive(next);
    return true;
  };
  const go = (page) => {
    if (page === "desk" && record.page !== "desk" && !keep()) return;
    setNote(null);
    setExported(null);
    change({ page });
  };
  const leave = () => {
    if (keep()) onExitExploration?.();
  };
  const addNote = (entry) => {
    const notes = [entry, ...journal.notes];
    const saved = saveNotes(notes, storage);
    setJournal({ notes, stored: saved ? notes : journal.stored });
    return saved;
  };
  const storageMessage = archive.blocked || refused ? snap.storageBlocked : null;
  const exportJournal = () => {
    download(EXPORT_NAME, journalExport({ notes: journal.notes, archive: latest.current, storedNotes: journal.stored }));
    setExported(words.exported);
  };

  const page = record.page;
  let body;
  if (page === "workspace") body = <Workspace record={record} change={change} onSaveInvestigation={() => setDialog("save")} />;
  else if (page === "studio") body = <Studio record={record} change={change} />;
  else if (page === "discover") {
    body = (
        <Discover
          record={record}
          change={change}
          kept={kept}
          onKeep={() => setKept(addNote({ ...words.conjecture }) ? words.added : words.addedForSession)}
        />
    );
  } else if (page === "journal") body = <Journal notes={journal.notes} onExport={exportJournal} exported={exported} />;
  else body = <Desk onGo={go} />;

  return (
    <main className="nb-example ax-root" data-composition={record.composition}>
      <div className="ax-bar">
        <div className="eyebrow">
          {words.eyebrow} {words.pages[page]}
        </div>
        <nav className="nb-row" aria-label={words.pagesLabel}>
          {NAV_PAGES.map((name) => (
            <Button key={name} size="sm" variant={page === name ? "secondary" : "ghost"} aria-current={page === name ? "page" : undefined} onClick={() => go(name)}>
              {words.pages[name]}
            </Button>
          ))}
          <Button size="sm" variant="ghost" onClick={() => setDialog("about")}>
            {words.about}
          </Button>
          <Button size="sm" variant="outline" onClick={leave}>
            {words.back}
          </Button>
        </nav>
      </div>
      {storageMessage ? (
        <p className="nb-draft-error" role="status">
          {storageMessage}
        </p>
      ) : null}
      {note ? <p role="status">{note}</p> : null}
      {body}
      {dialog === "save" ? (
        <SaveDialog
          title={record.title}
          onClose={() => setDialog(null)}
          onSave={(title) => {
            change({ title });
            // A journal the storage refuses keeps the entry for this session only.
            const saved = addNote({ title, question: words.questionTitle.join(" "), date: "Today", kind: "polynomial" });
            setDialog(null);
            setNote(saved ? words.saved : words.addedForSession);
          }}
        />
      ) : null}
      {dialog === "about" ? <About composition={record.composition} onComposition={(composition) => COMPOSITIONS.includes(composition) && change({ composition })} onClose={() => setDialog(null)} /> : null}
    </main>
  );
}

// The export handed to the browser as a file download.
export function downloadText(name, text) {
  const url = URL.createObjectURL(new Blob([text], { type: "application/json" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
