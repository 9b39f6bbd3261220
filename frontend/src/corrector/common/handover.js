// A place handed to the live room by another screen (the reader's "Lumaro
// Live" button): kept here until the room takes it.
let handed = null;

export function handToLive(place) {
  handed = place && typeof place === "object" ? { ...place } : null;
}

export function takeHanded() {
  const place = handed;
  handed = null;
  return place;
}
