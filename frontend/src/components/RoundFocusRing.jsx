// The focus ring of a round part of a drawing the keyboard reaches (a corner
// to drag, a figure's handle). A drawn part has no box of its own to ring,
// and a thicker stroke in its own colour is barely seen: this ring goes
// round the part's circle in the ring colour, with a band in the drawing's
// ground on either side, so it stands out from the part inside and from
// whatever the drawing holds around it (a side of a triangle, a shaded
// angle, a line of the figure).
//
// Its widths are in the window's pixels, whatever the drawing's scale, and
// nothing of it is painted inside the part's circle (a part drawn see-through
// keeps what lies under it). It is drawn just before the part, in one group
// with it: the group's part that has the keyboard's focus shows it (see
// `.svg-focus-ring` in base.css).
export function RoundFocusRing({ id, cx, cy, r }) {
  // All the drawing but the part's disc: a square far larger than the ring
  // in any drawing, less the disc.
  const far = r + 1000;
  const outside = `M${cx - far} ${cy - far}H${cx + far}V${cy + far}H${cx - far}Z M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0Z`;
  return (
    <g className="svg-focus-ring" aria-hidden="true">
      <clipPath id={id}>
        <path d={outside} clipRule="evenodd" />
      </clipPath>
      <g clipPath={`url(#${id})`}>
        <circle className="svg-focus-ring-band" cx={cx} cy={cy} r={r} />
        <circle className="svg-focus-ring-line" cx={cx} cy={cy} r={r} />
        <circle className="svg-focus-ring-gap" cx={cx} cy={cy} r={r} />
      </g>
    </g>
  );
}
