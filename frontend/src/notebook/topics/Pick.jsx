// A labelled list box of the topic screens: the label also names the box,
// `none` (when given) is an empty first choice, and each option is
// { value, label }. `onPick` receives the chosen value.
export function Pick({ label, value, onPick, options, none }) {
  return (
    <label className="nb-field-label">
      {label}
      <select aria-label={label} value={value} onChange={(event) => onPick(event.target.value)}>
        {none === undefined ? null : <option value="">{none}</option>}
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </label>
  );
}

// The options of records with an `id` and a `name` (events, variables).
export const named = (records) => records.map((record) => ({ value: record.id, label: record.name }));

// The options of other items to compare with, by their written text.
export const itemChoices = (items, untitled) => items.map((item) => ({ value: item.itemId, label: item.authoredText || untitled }));
