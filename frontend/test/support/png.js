// The window's pictures as the browser sends them (8-bit PNG, RGB or RGBA,
// not interlaced) decoded in node: their pixels row by row from the top
// left, `channels` bytes each (red, green, blue and, for RGBA, alpha), the
// values a canvas's getImageData gives for them.
import { inflateSync } from "node:zlib";

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// `png`: the picture's bytes, or its base64 text. Answers { width, height,
// channels, data }.
export function decodePng(png) {
  const bytes = typeof png === "string" ? Buffer.from(png, "base64") : png;
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error("not a PNG picture");
  let header = null;
  const parts = [];
  for (let at = 8; at + 8 <= bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    if (type === "IHDR") header = bytes.subarray(at + 8, at + 8 + length);
    else if (type === "IDAT") parts.push(bytes.subarray(at + 8, at + 8 + length));
    else if (type === "IEND") break;
    at += 12 + length;
  }
  if (!header) throw new Error("a PNG picture without its header");
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colour, , , interlace] = header.subarray(8, 13);
  if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) throw new Error(`a PNG picture of depth ${depth}, colour type ${colour}, interlace ${interlace}: only 8-bit RGB or RGBA, not interlaced, is read`);
  const step = colour === 6 ? 4 : 3;
  const stride = width * step;
  const raw = inflateSync(parts.length === 1 ? parts[0] : Buffer.concat(parts));
  if (raw.length < height * (stride + 1)) throw new Error("a PNG picture with too little data");
  const rows = new Uint8Array(height * stride);
  // The browser's fast encoding writes each row as the difference from the
  // one above: added four bytes at a time when rows fall on whole words.
  const words = stride % 4 === 0 ? new Uint32Array(rows.buffer, rows.byteOffset, rows.length / 4) : null;
  for (let y = 0; y < height; y++) {
    const from = y * (stride + 1) + 1;
    const to = y * stride;
    const up = to - stride;
    const filter = raw[from - 1];
    if (filter === 0 || (filter === 2 && y === 0)) {
      rows.set(raw.subarray(from, from + stride), to);
    } else if (filter === 1) {
      for (let x = 0; x < stride; x++) rows[to + x] = (raw[from + x] + (x >= step ? rows[to + x - step] : 0)) & 0xff;
    } else if (filter === 2 && words) {
      rows.set(raw.subarray(from, from + stride), to);
      for (let k = to / 4, end = (to + stride) / 4, above = stride / 4; k < end; k++) {
        const a = words[k];
        const b = words[k - above];
        words[k] = ((a & 0x7f7f7f7f) + (b & 0x7f7f7f7f)) ^ ((a ^ b) & 0x80808080);
      }
    } else if (filter === 2) {
      for (let x = 0; x < stride; x++) rows[to + x] = (raw[from + x] + rows[up + x]) & 0xff;
    } else if (filter === 3) {
      for (let x = 0; x < stride; x++) rows[to + x] = (raw[from + x] + (((x >= step ? rows[to + x - step] : 0) + (y > 0 ? rows[up + x] : 0)) >> 1)) & 0xff;
    } else if (filter === 4) {
      for (let x = 0; x < stride; x++) {
        const a = x >= step ? rows[to + x - step] : 0;
        const b = y > 0 ? rows[up + x] : 0;
        const c = x >= step && y > 0 ? rows[up + x - step] : 0;
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        rows[to + x] = (raw[from + x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 0xff;
      }
    } else {
      throw new Error(`a PNG picture with an unknown row filter ${filter}`);
    }
  }
  return { width, height, channels: step, data: rows };
}
