// The pictures carried with the page that encyclopaedia entries show by file
// name ("balanca.png"): every file of content/pictures/, bundled as an asset
// of the page itself. An entry never names a remote address.
const FILES = import.meta.glob("../../content/pictures/*.{png,jpg,jpeg,webp}", { eager: true, query: "?url", import: "default" });

export const PICTURES = Object.freeze(Object.fromEntries(Object.entries(FILES).map(([path, url]) => [path.slice(path.lastIndexOf("/") + 1), url])));

// The page's own address of a bundled picture; null for any name it does not carry.
export const pictureUrl = (name) => (typeof name === "string" && Object.prototype.hasOwnProperty.call(PICTURES, name) ? PICTURES[name] : null);

// The credit fields of a picture from outside Lumaro.
export const CREDIT_FIELDS = Object.freeze(["autor", "licenca", "fonte", "fonteNome"]);
export const isOutsidePicture = (image) => CREDIT_FIELDS.some((field) => image?.[field] !== undefined);
