// Where a name is written in a drawing so that its drawing's box cuts none
// of it and no focus ring round a handle of the drawing covers it.
//
// `at` is the place it is given (the x and the baseline's y of the name and
// its text-anchor: "start", "middle" or "end"); `size` its ink in the
// drawing's units (its width and its capitals' height above the baseline);
// `box` the drawing's width and height. A point's name (`point` given) may go
// to the mirror image of its place across the point (left for right, below
// for above, or both), which keeps it as far from the point and from the ring
// round it. `rings` are the centres of the drawing's handles, each ringed out
// to `reach` (the handle and the ring's band, at the smallest the drawing is
// shown). The first place inside the box and clear of every ring is taken;
// where there is none, the nearest place about the first inside the box (or
// about the place given) that is: for a point's name always, for a text that
// is no point's name only where a ring is about.
export function nameInside(point, at, size, box, rings = [], reach = 0) {
  const { width, cap } = size;
  const boxOf = ([x, y, anchor]) => {
    const left = anchor === "end" ? x - width : anchor === "middle" ? x - width / 2 : x;
    return { left, right: left + width, top: y - cap, bottom: y };
  };
  const inside = (place) => {
    const b = boxOf(place);
    return b.left >= 1 && b.right <= box.width - 1 && b.top >= 1 && b.bottom <= box.height - 1;
  };
  const gapTo = (b, [hx, hy]) => Math.hypot(Math.max(b.left - hx, 0, hx - b.right), Math.max(b.top - hy, 0, hy - b.bottom));
  const clear = (place) => rings.every((ring) => gapTo(boxOf(place), ring) >= reach);
  const places = [at];
  if (point) {
    const [px, py] = point;
    const acrossX = ([x, y, anchor]) => [2 * px - x, y, anchor === "end" ? "start" : anchor === "middle" ? "middle" : "end"];
    const acrossY = ([x, y, anchor]) => [x, 2 * py - y + cap, anchor];
    places.push(acrossX(at), acrossY(at), acrossY(acrossX(at)));
  }
  const found = places.find((place) => inside(place) && clear(place));
  if (found) return found;
  // A text that is no point's name, with no ring about, stays as given.
  if (!point && rings.length === 0) return places.find(inside) ?? at;
  // The nearest place about it that is inside the box and clear of the
  // rings, looked for on circles ever wider round it; else it is only
  // brought inside the box.
  const [x, y, anchor] = places.find(inside) ?? at;
  for (let radius = 3; radius <= 90; radius += 3) {
    for (let k = 0; k < 24; k += 1) {
      const turn = (k * Math.PI) / 12;
      const place = [x + radius * Math.cos(turn), y + radius * Math.sin(turn), anchor];
      if (inside(place) && clear(place)) return place;
    }
  }
  const b = boxOf([x, y, anchor]);
  return [x + Math.max(0, 1 - b.left) - Math.max(0, b.right - (box.width - 1)), y + Math.max(0, 1 - b.top) - Math.max(0, b.bottom - (box.height - 1)), anchor];
}
