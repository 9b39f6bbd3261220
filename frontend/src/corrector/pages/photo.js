// Keeping a photographed page: the picture prepared (scaled and re-encoded as
// JPEG), a notebook made for it, its bytes imported in chunks with their
// digests, and the import finished against a fresh revision. An import that a
// reload cut short picks up from the bytes the store already holds: the
// prepared bytes wait in the page's database until the import is finished.

export const CHUNK_BYTES = 262144;
export const LONGEST_SIDE = 3072;
export const JPEG_QUALITY = 0.9;
const BASE64_SLICE = 8192;

const BY_EXTENSION = {
  heic: "image/heic",
  heif: "image/heif",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  png: "image/png",
  webp: "image/webp",
};

// The size a picture is drawn at: its longer side at most 3,072 pixels, never
// enlarged, no side under 1.
export function preparedSize(width, height) {
  const w = Math.max(1, Math.round(Number(width) || 0));
  const h = Math.max(1, Math.round(Number(height) || 0));
  const scale = Math.min(1, LONGEST_SIDE / Math.max(w, h));
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

const stem = (name) => {
  const text = String(name ?? "");
  const dot = text.lastIndexOf(".");
  return dot > 0 ? text.slice(0, dot) : dot === 0 ? "" : text;
};

// The name a prepared picture is sent under.
export function preparedName(name) {
  return `${stem(name).trim() || "pagina"}.jpg`;
}

// The type of a file sent as it is: its own, else from its extension.
export function typeOf(file) {
  if (file?.type) return file.type;
  const name = String(file?.name ?? "");
  const dot = name.lastIndexOf(".");
  const extension = dot >= 0 ? name.slice(dot + 1).toLowerCase() : "";
  return Object.prototype.hasOwnProperty.call(BY_EXTENSION, extension) ? BY_EXTENSION[extension] : "application/octet-stream";
}

// Where each chunk starts and ends.
export function chunkPlan(length, from = 0) {
  const chunks = [];
  for (let offset = from; offset < length; offset += CHUNK_BYTES) chunks.push({ offset, end: Math.min(length, offset + CHUNK_BYTES) });
  return chunks;
}

export function base64Of(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) text += String.fromCharCode.apply(null, bytes.subarray(at, at + BASE64_SLICE));
  return btoa(text);
}

export function bytesOfBase64(text) {
  const binary = atob(String(text ?? ""));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await globalThis.crypto.subtle.digest("SHA-256", bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

// The prepared image of a chosen file. `draw(file, size)` decodes and redraws
// it, answering the JPEG bytes, or throws when the picture cannot be decoded.
export async function prepareImage(file, draw = drawAsJpeg) {
  try {
    const { bytes, width, height } = await draw(file);
    return { bytes, mime: "image/jpeg", name: preparedName(file?.name), width, height, redrawn: true };
  } catch {
    const bytes = new Uint8Array(await file.arrayBuffer());
    return { bytes, mime: typeOf(file), name: file?.name ? String(file.name) : preparedName(""), width: 0, height: 0, redrawn: false };
  }
}

async function drawAsJpeg(file) {
  const bitmap = await globalThis.createImageBitmap(file);
  try {
    const size = preparedSize(bitmap.width, bitmap.height);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("no canvas");
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const blob = await new Promise((resolve, reject) =>
      canvas.toBlob((made) => (made ? resolve(made) : reject(new Error("not encoded"))), "image/jpeg", JPEG_QUALITY),
    );
    return { bytes: new Uint8Array(await blob.arrayBuffer()), ...size };
  } finally {
    bitmap.close?.();
  }
}

// The import of one prepared image into a new notebook (or, resuming, into
// the notebook of `from`). client: { invoke(name, args), command(name,
// notebookId, payload) (a notebook command against a fresh revision), uuid(),
// notation }. `noted(record)` is told the import's record before any byte is
// sent, so a reload can resume it; `progress(share)` follows the bytes.
export async function importImage(client, image, { origin, progress = () => {}, noted = () => {}, from = null }) {
  const { bytes } = image;
  const sha256 = from?.sha256 ?? (await sha256Hex(bytes));
  let notebookId = from?.notebookId ?? null;
  if (!notebookId) {
    const made = await client.invoke("create_notebook", {
      commandId: client.uuid(),
      title: `Página ${new Date().toISOString()}`,
      notation: client.notation,
    });
    notebookId = made.notebook.id;
  }
  const record = { notebookId, importId: from?.importId ?? client.uuid(), name: image.name, mime: image.mime, origin, byteLength: bytes.length, sha256 };
  await noted(record);
  const begun = await client.invoke("begin_page_import", record);
  if (begun?.status === "complete") {
    progress(1);
    return { notebookId, importId: record.importId };
  }
  let token = begun?.publicationToken ?? null;
  let received = 0;
  if (from) {
    if (begun?.status === "interrupted" || !token) token = (await client.invoke("resume_page_import", { notebookId, importId: record.importId })).publicationToken;
    const open = await client.invoke("list_page_imports", { notebookId }).catch(() => []);
    const mine = Array.isArray(open) ? open.find((entry) => entry?.importId === record.importId) : null;
    // The store holds a prefix of whole chunks; anything odd starts over.
    const held = Number(mine?.receivedBytes) || 0;
    received = held % CHUNK_BYTES === 0 || held === bytes.length ? Math.min(held, bytes.length) : 0;
  }
  progress((received / Math.max(1, bytes.length)) * 0.8);
  for (const { offset, end } of chunkPlan(bytes.length, received)) {
    const chunk = bytes.subarray(offset, end);
    await client.invoke("write_page_import_chunk", {
      notebookId,
      importId: record.importId,
      offset,
      sha256: await sha256Hex(chunk),
      bytes: base64Of(chunk),
    });
    progress((end / bytes.length) * 0.8);
  }
  await client.command("finish_page_import", notebookId, { importId: record.importId, publicationToken: token });
  progress(1);
  return { notebookId, importId: record.importId };
}

// The page's database of prepared images waiting for their import to finish.
// Every call fails quietly: without it an import simply cannot resume.
const BASE = "lumaro-photos";
const SHELF = "waiting";

function openBase() {
  return new Promise((resolve, reject) => {
    const request = globalThis.indexedDB?.open(BASE, 1);
    if (!request) return reject(new Error("no database"));
    request.onupgradeneeded = () => request.result.createObjectStore(SHELF);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function onShelf(mode, act) {
  const base = await openBase();
  try {
    return await new Promise((resolve, reject) => {
      const done = base.transaction(SHELF, mode);
      const request = act(done.objectStore(SHELF));
      done.oncomplete = () => resolve(request?.result);
      done.onerror = () => reject(done.error);
      done.onabort = () => reject(done.error);
    });
  } finally {
    base.close();
  }
}

export const waitingImages = {
  put: (key, image) => onShelf("readwrite", (shelf) => shelf.put(image, key)).catch(() => undefined),
  get: (key) => onShelf("readonly", (shelf) => shelf.get(key)).catch(() => undefined),
  drop: (key) => onShelf("readwrite", (shelf) => shelf.delete(key)).catch(() => undefined),
};
