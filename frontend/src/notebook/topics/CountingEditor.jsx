// The counting space editor of the review dialog: a starting point, the
// pools of distinct objects, the numeric parameters and how much is chosen.
import { Button } from "../../components/Button.jsx";
import { useAddedFocus } from "../addedFocus.js";
import { countingEditorWords as words } from "../../use-color-mode.js";
import { BoundValue } from "./BoundValue.jsx";

export const STARTS = ["roles", "group", "repeat", "arrange", "product", "alternatives"];

const nextId = (prefix, list) => {
  let n = list.length + 1;
  while (list.some((entry) => entry.id === `${prefix}-${n}`)) n += 1;
  return `${prefix}-${n}`;
};

// Objects are named apart across every pool: a model's identities are
// distinct throughout.
const letters = (poolId, count) => Array.from({ length: count }, (_, i) => ({ id: `${poolId}-m-${i + 1}`, label: String.fromCharCode(65 + i), copies: "1" }));

export function freshEditor(reviewWords) {
  return {
    start: "group",
    name: reviewWords?.defaultName ?? "",
    pools: [{ id: "pool-1", name: words.defaultPool, kind: "named", size: "", members: letters("pool-1", 4), take: "1" }],
    parameters: [],
    length: "2",
    roles: "",
  };
}

function PoolEditor({ pool, index, onPool, onRemove, removable, arrange, stages }) {
  const members = pool.members || [];
  const [objects, added] = useAddedFocus(":scope > li");
  const setMember = (i, patch) => onPool({ members: members.map((m, k) => (k === i ? { ...m, ...patch } : m)) });
  return (
    <fieldset className="tp-pool">
      <legend className="small-label">{words.pool(index + 1)}</legend>
      <div className="nb-row tp-grid">
        <label className="nb-field-label">
          {words.poolName}
          <input className="nb-input" value={pool.name} onChange={(event) => onPool({ name: event.target.value })} />
        </label>
        {!arrange ? (
          <label className="nb-field-label">
            {words.objects}
            <select value={pool.kind} onChange={(event) => onPool({ kind: event.target.value })}>
              <option value="named">{words.named}</option>
              <option value="indexed">{words.numbered}</option>
            </select>
          </label>
        ) : null}
        {stages ? (
          <label className="nb-field-label">
            {words.take}
            <input className="nb-input tp-short" value={pool.take ?? "1"} onChange={(event) => onPool({ take: event.target.value })} />
          </label>
        ) : null}
      </div>
      {pool.kind === "indexed" && !arrange ? (
        <label className="nb-field-label">
          {words.poolSize}
          <input className="nb-input tp-short" value={pool.size} onChange={(event) => onPool({ size: event.target.value })} />
        </label>
      ) : (
        <>
          <p className="nb-muted">{words.distinctNote}</p>
          <ol className="tp-members" ref={objects}>
            {members.map((m, i) => (
              <li key={m.id} className="nb-row">
                <input className="nb-input" aria-label={words.objectLabel(i + 1)} value={m.label} onChange={(event) => setMember(i, { label: event.target.value })} />
                {members.filter((other) => other.label.trim() === m.label.trim()).length > 1 ? <span className="nb-tag">{words.badge(i + 1)}</span> : null}
                {arrange ? (
                  <label className="nb-field-label tp-inline">
                    {words.copies}
                    <input className="nb-input tp-short" aria-label={words.copiesOf(m.label || String(i + 1))} value={m.copies ?? "1"} onChange={(event) => setMember(i, { copies: event.target.value })} />
                  </label>
                ) : null}
                <Button size="sm" variant="ghost" disabled={members.length <= 1} onClick={() => onPool({ members: members.filter((_, k) => k !== i) })}>
                  {words.removeObject}
                </Button>
              </li>
            ))}
          </ol>
          <Button
            size="sm"
            variant="outline"
            onClick={() => {
              const id = nextId(`${pool.id}-m`, members);
              added();
              onPool({ members: [...members, { id, label: "", copies: "1" }] });
            }}
          >
            {words.addObject}
          </Button>
        </>
      )}
      {removable ? (
        <Button size="sm" variant="ghost" onClick={onRemove}>
          {words.removePool}
        </Button>
      ) : null}
    </fieldset>
  );
}

export function CountingEditor({ form, change, symbols }) {
  const editor = form.editor;
  const edit = (patch) => change({ editor: { ...editor, ...patch } });
  const stages = editor.start === "product" || editor.start === "alternatives";
  const arrange = editor.start === "arrange";
  const shownPools = stages ? editor.pools : editor.pools.slice(0, 1);
  const setPool = (i, patch) => edit({ pools: editor.pools.map((p, k) => (k === i ? { ...p, ...patch } : p)) });
  const parameters = editor.parameters || [];
  const setParameter = (i, patch) => edit({ parameters: parameters.map((p, k) => (k === i ? { ...p, ...patch } : p)) });
  const [poolArea, poolAdded] = useAddedFocus(":scope > .tp-pool");
  const [parameterRows, parameterAdded] = useAddedFocus(".tp-input-row");
  const choose = (start) => {
    const patch = { start };
    if ((start === "product" || start === "alternatives") && editor.pools.length < 2) {
      const id = nextId("pool", editor.pools);
      patch.pools = [...editor.pools, { id, name: words.defaultPool2, kind: "named", size: "", members: letters(id, 2), take: "1" }];
    }
    edit(patch);
  };
  return (
    <div className="tp-editor" ref={poolArea}>
      <div role="group" aria-label={words.starts} className="nb-row tp-starts">
        {STARTS.map((start) => (
          <Button key={start} size="sm" variant={editor.start === start ? "default" : "outline"} aria-pressed={editor.start === start} onClick={() => choose(start)}>
            {words.startNames[start]}
          </Button>
        ))}
      </div>
      <label className="nb-field-label">
        {words.sourceReading}
        <textarea className="nb-input" rows={2} value={form.reading} placeholder={words.readingPlaceholder} onChange={(event) => change({ reading: event.target.value })} />
      </label>
      <label className="nb-field-label">
        {words.spaceName}
        <input className="nb-input" value={editor.name} onChange={(event) => edit({ name: event.target.value })} />
      </label>
      {shownPools.map((pool, i) => (
        <PoolEditor
          key={pool.id}
          pool={pool}
          index={i}
          arrange={arrange}
          stages={stages}
          removable={stages && editor.pools.length > 2}
          onPool={(patch) => setPool(i, patch)}
          onRemove={() => edit({ pools: editor.pools.filter((_, k) => k !== i) })}
        />
      ))}
      {stages ? (
        <Button
          size="sm"
          variant="outline"
          onClick={() => {
            const id = nextId("pool", editor.pools);
            poolAdded();
            edit({ pools: [...editor.pools, { id, name: "", kind: "named", size: "", members: letters(id, 2), take: "1" }] });
          }}
        >
          {words.addPool}
        </Button>
      ) : null}
      {editor.start === "roles" ? (
        <label className="nb-field-label">
          {words.roles}
          <input className="nb-input" value={editor.roles} placeholder={words.rolesPlaceholder} onChange={(event) => edit({ roles: event.target.value })} />
        </label>
      ) : null}
      {editor.start === "group" || editor.start === "repeat" ? (
        <label className="nb-field-label">
          {editor.start === "group" ? words.groupSize : words.selections}
          <input className="nb-input tp-short" value={editor.length} onChange={(event) => edit({ length: event.target.value })} />
        </label>
      ) : null}
      <fieldset className="tp-rows" ref={parameterRows}>
        <legend className="small-label">{words.parameters}</legend>
        {parameters.map((p, i) => (
          <div key={p.id} className="nb-row tp-input-row">
            <input className="nb-input tp-name" aria-label={words.parameterName} value={p.name} onChange={(event) => setParameter(i, { name: event.target.value })} />
            <BoundValue
              label={words.valueOf(p.name || String(i + 1))}
              value={p.value}
              symbolId={p.symbolId}
              symbols={symbols}
              words={words}
              onValue={(value) => setParameter(i, { value })}
              onSymbol={(symbolId) => setParameter(i, { symbolId })}
            />
            <Button size="sm" variant="ghost" onClick={() => edit({ parameters: parameters.filter((_, k) => k !== i) })}>
              {words.removeParameter}
            </Button>
          </div>
        ))}
        <Button
          size="sm"
          variant="outline"
          onClick={() => {
            parameterAdded();
            edit({ parameters: [...parameters, { id: nextId("param", parameters), name: "", value: "" }] });
          }}
        >
          {words.addParameter}
        </Button>
      </fieldset>
      <p className="nb-muted">{words.summary(stages ? editor.pools.length : 1, parameters.length)}</p>
    </div>
  );
}
