// The two decorative drawings of the notebook's desk and workspace. Both are
// decoration only and hidden from assistive technology.

const CONSTELLATIONS = [
  { labels: ["a question", "a picture", "a pattern", "a proof", "a new idea"], symbol: "μ" },
  { labels: ["identity", "closure", "symmetry", "a ⋆ b", "associativity"], symbol: "⋆" },
];

// The five labels of a constellation: on an ellipse around the centre, each
// with its dot (the fourth larger) and its text just outside the dot.
export function constellationPoints(variant = 0) {
  const { labels } = CONSTELLATIONS[variant] ?? CONSTELLATIONS[0];
  return labels.map((label, i) => {
    const angle = (i * 2 * Math.PI) / 5 - 0.5;
    const x = 210 + 128 * Math.cos(angle);
    const y = 155 + 112 * Math.sin(angle);
    const r = i === 3 ? 9 : 5;
    return { label, x, y, r, tx: x + (r + 13) * Math.cos(angle), ty: y + (r + 13) * Math.sin(angle), angle };
  });
}

const round = (value) => Math.round(value * 100) / 100;

export function Constellation({ variant = 0, className }) {
  const { symbol } = CONSTELLATIONS[variant] ?? CONSTELLATIONS[0];
  const points = constellationPoints(variant);
  return (
    <svg className={className} viewBox="0 0 420 310" width="420" height="310" aria-hidden="true" focusable="false">
      <g fill="none" stroke="currentColor" strokeOpacity="0.25">
        <circle cx="210" cy="155" r="124" />
        <circle cx="210" cy="155" r="76" />
      </g>
      <g fill="none" stroke="currentColor" strokeOpacity="0.5">
        {points.map((p, i) => {
          const q = points[(i + 2) % 5];
          return <path key={p.label} d={`M${round(p.x)} ${round(p.y)} Q210 155 ${round(q.x)} ${round(q.y)}`} />;
        })}
      </g>
      {points.map((p) => (
        <g key={p.label}>
          <circle cx={round(p.x)} cy={round(p.y)} r={p.r} fill="currentColor" />
          <text
            x={round(p.tx)}
            y={round(p.ty)}
            fontSize="13"
            fill="currentColor"
            dominantBaseline="middle"
            textAnchor={Math.cos(p.angle) >= 0 ? "start" : "end"}
          >
            {p.label}
          </text>
        </g>
      ))}
      <text x="210" y="155" fontSize="22" fill="currentColor" textAnchor="middle" dominantBaseline="middle">
        {symbol}
      </text>
    </svg>
  );
}

// n by n squares coloured by layer (the larger of row and column): the odd
// numbers 1, 3, 5, … add up to a square.
export function oddSquaresCaption(n) {
  const odds = Array.from({ length: n }, (_, i) => 2 * i + 1);
  return `${odds.join(" + ")} = ${n}²`;
}

const LAYER_COLOURS = ["var(--green)", "var(--mark-blue, #4f6fa8)", "var(--mark-amber, #c08a2c)", "var(--mark-red, #b5523b)"];

export function OddSquares({ n = 4, className }) {
  const squares = [];
  for (let row = 0; row < n; row++)
    for (let column = 0; column < n; column++)
      squares.push(
        <rect
          key={`${row}-${column}`}
          x={28 + 40 * column}
          y={20 + 40 * row}
          width="34"
          height="34"
          rx="3"
          fill={LAYER_COLOURS[Math.max(row, column) % LAYER_COLOURS.length]}
          data-layer={Math.max(row, column)}
        />,
      );
  return (
    <figure className={className} aria-hidden="true">
      <svg viewBox="0 0 240 210" width="240" height="210" focusable="false">
        {squares}
      </svg>
      <figcaption>{oddSquaresCaption(n)}</figcaption>
      <p>Odd-number layers form a square</p>
    </figure>
  );
}
