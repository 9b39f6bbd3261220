// A stored page image read back for display: the asset read from offset 0,
// answer after answer, until it says it is done; the joined bytes become a
// local object address, kept per asset for the session. A failed read is
// not kept, so the next look tries again.
import { bytesOfBase64 } from "./photo.js";

// The largest image the store keeps; a reader that never says done stops here.
const MOST_BYTES = 20 * 1024 * 1024;

export function createAssetReader(invoke, toUrl = (bytes) => URL.createObjectURL(new Blob([bytes], { type: "image/jpeg" }))) {
  const cache = new Map();

  async function readAll(notebookId, assetId) {
    const parts = [];
    let offset = 0;
    for (;;) {
      const answer = await invoke("read_page_asset", { notebookId, assetId, offset });
      const bytes = bytesOfBase64(answer?.bytes ?? "");
      if (bytes.length > 0) parts.push(bytes);
      offset += bytes.length;
      if (answer?.done || bytes.length === 0 || offset > MOST_BYTES) break;
    }
    const joined = new Uint8Array(offset);
    let at = 0;
    for (const part of parts) {
      joined.set(part, at);
      at += part.length;
    }
    return joined;
  }

  return {
    // { url } or { leftOut: true } (a page restored from a copy made without
    // its photographs); rejects on any other failure.
    read(notebookId, assetId) {
      if (cache.has(assetId)) return cache.get(assetId);
      const reading = readAll(notebookId, assetId).then(
        (bytes) => ({ url: toUrl(bytes) }),
        (error) => {
          if (error?.code === "image_left_out") return { leftOut: true };
          cache.delete(assetId);
          throw error;
        },
      );
      cache.set(assetId, reading);
      return reading;
    },
  };
}
