// Laying an overlay word table over its base.

function plainObject(value) {
  return value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype;
}

// Every entry of the base stays unless the overlay has the same key; two plain
// objects merge key by key, anything else is replaced by the overlay's entry.
// Computed entries (getters) keep their definitions, so they are still read at
// the moment a screen shows them; only at the top level is a getter read, to
// know whether it gives a plain object to merge into.
export function deepMerge(base, overlay, top = true) {
  const merged = {};
  const copy = (source, key) => {
    Object.defineProperty(merged, key, { ...Object.getOwnPropertyDescriptor(source, key), configurable: true });
  };
  for (const key of Object.keys(base)) copy(base, key);
  if (!overlay) return merged;
  for (const key of Object.keys(overlay)) {
    const baseEntry = Object.getOwnPropertyDescriptor(base, key);
    const overEntry = Object.getOwnPropertyDescriptor(overlay, key);
    const readable = (entry) => (entry && ("value" in entry || top) ? (entry.get ? entry.get() : entry.value) : undefined);
    const baseValue = readable(baseEntry);
    const overValue = readable(overEntry);
    if (baseEntry && plainObject(baseValue) && plainObject(overValue)) {
      Object.defineProperty(merged, key, {
        value: deepMerge(baseValue, overValue, false),
        enumerable: true,
        configurable: true,
        writable: true,
      });
    } else {
      copy(overlay, key);
    }
  }
  return merged;
}
