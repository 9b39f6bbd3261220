// A value field of a review with its binding: a local exact value, or a
// symbol of the chosen shared group.
export function BoundValue({ label, value, symbolId, symbols, words, onValue, onSymbol, placeholder, locked = false }) {
  return (
    <span className="tp-bound">
      <input className="nb-input" aria-label={label} value={value ?? ""} placeholder={placeholder ?? words.unset} disabled={Boolean(symbolId) || locked} onChange={(event) => onValue(event.target.value)} />
      {symbols.length ? (
        <select aria-label={words.bindingOf(label)} value={symbolId ?? ""} disabled={locked} onChange={(event) => onSymbol(event.target.value || null)}>
          <option value="">{words.localValue}</option>
          {symbols.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name ?? s.id.split(":").pop()}
            </option>
          ))}
        </select>
      ) : null}
    </span>
  );
}

