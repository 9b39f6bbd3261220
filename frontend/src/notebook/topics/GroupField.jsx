// The choice of the shared group a reviewed function, construction or line
// is read in: a new group, or one of the notebook's groups by its title.
export function GroupField({ label, ariaLabel = label, newGroup, groups, value, onChange }) {
  return (
    <label className="nb-field-label">
      {label}
      <select aria-label={ariaLabel} value={value} onChange={(event) => onChange(event.target.value)}>
        <option value="">{newGroup}</option>
        {groups.map((g) => (
          <option key={g.ref?.scopeId} value={g.ref?.scopeId}>
            {g.title}
          </option>
        ))}
      </select>
    </label>
  );
}
