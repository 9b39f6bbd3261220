// The condition of a probability calculation: no condition, one named event,
// or several events together. The probability screen conditions every
// calculation with it; the data screen conditions the model it compares
// observations with.
import { Button } from "../../components/Button.jsx";
import { probabilityTypesWords as tw, probabilityWorkspaceWords as words } from "../../use-color-mode.js";

export const eventName = (id, spec) => (spec?.events || []).find((e) => e.id === id)?.name ?? tw.unnamed;

export function GivenBar({ spec, ids, onIds }) {
  const events = spec.events || [];
  if (!events.length) return null;
  const more = events.filter((e) => !ids.includes(e.id));
  return (
    <div className="nb-row tp-grid pb-given" role="group" aria-label={tw.condition}>
      <label className="nb-field-label">
        {words.given}
        <select aria-label={words.given} value={ids[0] ?? ""} onChange={(event) => onIds(event.target.value ? [event.target.value, ...ids.slice(1).filter((id) => id !== event.target.value)] : [])}>
          <option value="">{words.noCondition}</option>
          {events.map((e) => (
            <option key={e.id} value={e.id}>
              {e.name}
            </option>
          ))}
        </select>
      </label>
      {ids.length && more.length ? (
        <label className="nb-field-label">
          {words.alsoCondition}
          <select aria-label={words.alsoCondition} value="" onChange={(event) => event.target.value && onIds([...ids, event.target.value])}>
            <option value="">—</option>
            {more.map((e) => (
              <option key={e.id} value={e.id}>
                {e.name}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      {ids.length > 1 ? <span className="nb-muted">{`${words.combined}: ${tw.all(ids.map((id) => eventName(id, spec)))}`}</span> : null}
      {ids.length ? (
        <Button size="sm" variant="ghost" onClick={() => onIds([])}>
          {words.clearCondition}
        </Button>
      ) : null}
    </div>
  );
}
