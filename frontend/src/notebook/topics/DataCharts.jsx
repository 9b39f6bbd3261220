// The drawings of data results, as SVG placed from the exact numbers the
// service answered: a histogram of its bins, a box plot of its summary
// (whiskers, quartiles, fences and outliers), frequency bars and a scatter
// of paired values. Nothing is calculated here but where to draw.
import { dataResultWords as rw } from "../../use-color-mode.js";
import { exactText, histogramBars, numberOf, scale } from "./data.js";

const WIDTH = 480;
const HEIGHT = 180;
const PAD = 24;

export function HistogramChart({ bins }) {
  const bars = histogramBars(bins, { width: WIDTH, height: HEIGHT, pad: PAD });
  if (!bars.length) return null;
  return (
    <svg className="dt-chart dt-histogram" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={rw.histogram}>
      <line className="dt-axis" x1={PAD} y1={HEIGHT - PAD} x2={WIDTH - PAD} y2={HEIGHT - PAD} />
      {bars.map((bar, i) => (
        <g key={i}>
          <rect className="dt-bar" x={bar.x} y={bar.y} width={bar.width} height={Math.max(0, bar.height)}>
            <title>{`${rw.bin(exactText(bar.bin.lower), exactText(bar.bin.upper), bar.bin.upperClosed)} · ${bar.bin.count}`}</title>
          </rect>
          <text className="dt-tick" x={bar.x} y={HEIGHT - 8} textAnchor="middle">
            {exactText(bar.bin.lower)}
          </text>
        </g>
      ))}
      <text className="dt-tick" x={bars[bars.length - 1].x + bars[bars.length - 1].width} y={HEIGHT - 8} textAnchor="middle">
        {exactText(bins[bins.length - 1].upper)}
      </text>
    </svg>
  );
}

// The box plot of a summary: the box from the lower to the upper quartile
// with the median, whiskers to the whisker ends, the fences dashed, and each
// listed outlier as a point.
export function BoxPlot({ summary }) {
  const box = summary?.boxPlot;
  if (!box || summary.q1 === undefined) return null;
  const values = [box.lowerFence, box.upperFence, summary.minimum, summary.maximum].map(numberOf).filter(Number.isFinite);
  const low = Math.min(...values);
  const high = Math.max(...values);
  const x = scale(low, high, PAD, WIDTH - PAD);
  const mid = 48;
  const at = (value) => x(numberOf(value));
  return (
    <svg className="dt-chart dt-box" viewBox={`0 0 ${WIDTH} 96`} role="img" aria-label={rw.boxPlot}>
      <line className="dt-fence" x1={at(box.lowerFence)} x2={at(box.lowerFence)} y1={16} y2={80} />
      <line className="dt-fence" x1={at(box.upperFence)} x2={at(box.upperFence)} y1={16} y2={80} />
      <line className="dt-whisker" x1={at(box.lowerWhisker)} x2={at(summary.q1)} y1={mid} y2={mid} />
      <line className="dt-whisker" x1={at(summary.q3)} x2={at(box.upperWhisker)} y1={mid} y2={mid} />
      <line className="dt-whisker" x1={at(box.lowerWhisker)} x2={at(box.lowerWhisker)} y1={mid - 10} y2={mid + 10} />
      <line className="dt-whisker" x1={at(box.upperWhisker)} x2={at(box.upperWhisker)} y1={mid - 10} y2={mid + 10} />
      <rect className="dt-bar" x={at(summary.q1)} y={mid - 16} width={Math.max(1, at(summary.q3) - at(summary.q1))} height={32} />
      <line className="dt-median" x1={at(summary.median)} x2={at(summary.median)} y1={mid - 16} y2={mid + 16} />
      {(box.outliers || []).map((o, i) => (
        <circle key={i} className="dt-point" cx={at(o.value)} cy={mid} r={3} />
      ))}
      <text className="dt-tick" x={at(box.lowerFence)} y={94} textAnchor="middle">
        {exactText(box.lowerFence)}
      </text>
      <text className="dt-tick" x={at(box.upperFence)} y={94} textAnchor="middle">
        {exactText(box.upperFence)}
      </text>
    </svg>
  );
}

// Bars of counts, one per value, labelled with the value's words.
export function FrequencyBars({ bins, label }) {
  const list = bins || [];
  if (!list.length) return null;
  const most = Math.max(1, ...list.map((b) => Number(b.count) || 0));
  const band = (WIDTH - 2 * PAD) / list.length;
  const y = scale(0, most, HEIGHT - PAD, PAD);
  return (
    <svg className="dt-chart dt-frequency" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={rw.frequencies}>
      <line className="dt-axis" x1={PAD} y1={HEIGHT - PAD} x2={WIDTH - PAD} y2={HEIGHT - PAD} />
      {list.map((b, i) => (
        <g key={i}>
          <rect className="dt-bar" x={PAD + i * band + band * 0.15} y={y(Number(b.count) || 0)} width={band * 0.7} height={HEIGHT - PAD - y(Number(b.count) || 0)} />
          <text className="dt-tick" x={PAD + i * band + band / 2} y={HEIGHT - 8} textAnchor="middle">
            {label(b)}
          </text>
        </g>
      ))}
    </svg>
  );
}

// A point for each pair; a column against itself lies on a line.
export function Scatter({ points }) {
  const list = (points || []).map((p) => ({ x: numberOf(p.x), y: numberOf(p.y), p })).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  if (!list.length) return null;
  const xs = list.map((p) => p.x);
  const ys = list.map((p) => p.y);
  const x = scale(Math.min(...xs), Math.max(...xs), PAD, WIDTH - PAD);
  const y = scale(Math.min(...ys), Math.max(...ys), HEIGHT - PAD, PAD);
  return (
    <svg className="dt-chart dt-scatter" viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={rw.pairs}>
      <line className="dt-axis" x1={PAD} y1={HEIGHT - PAD} x2={WIDTH - PAD} y2={HEIGHT - PAD} />
      <line className="dt-axis" x1={PAD} y1={PAD} x2={PAD} y2={HEIGHT - PAD} />
      {list.map((p, i) => (
        <circle key={i} className="dt-point" cx={x(p.x)} cy={y(p.y)} r={3}>
          <title>{`(${exactText(p.p.x)}, ${exactText(p.p.y)})`}</title>
        </circle>
      ))}
      <text className="dt-tick" x={PAD} y={HEIGHT - 8} textAnchor="start">
        {exactText(list.reduce((a, b) => (b.x < a.x ? b : a)).p.x)}
      </text>
      <text className="dt-tick" x={WIDTH - PAD} y={HEIGHT - 8} textAnchor="end">
        {exactText(list.reduce((a, b) => (b.x > a.x ? b : a)).p.x)}
      </text>
    </svg>
  );
}
