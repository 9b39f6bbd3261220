// The kind of device the corrector runs on, which some texts depend on
// ("photograph" on a phone against "choose a photograph" on a computer). It
// starts as a phone and is set by the corrector once it knows the platform and
// the window width; computed texts read it each time they are shown.

export const DEVICE_CLASSES = ["telemovel", "tablet", "computador"];

const DESKTOP_PLATFORMS = new Set(["macos", "windows", "linux"]);

let current = "telemovel";
let touchDeclared = false;

// A desktop platform is a computer; otherwise a window at least 600 pixels wide
// is a tablet, and a narrower one a phone.
export function deviceClassOf(platform, width) {
  if (DESKTOP_PLATFORMS.has(platform)) return "computador";
  return Number(width) >= 600 ? "tablet" : "telemovel";
}

export function setDeviceClass(value) {
  if (!DEVICE_CLASSES.includes(value)) throw new TypeError(`unknown device class: ${value}`);
  current = value;
}

export function deviceClass() {
  return current;
}

export function isComputer() {
  return current === "computador";
}

function mediaMatches(query) {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(query).matches;
}

// A computer always has a precise pointer and reliable hover; other devices
// answer from the page's media queries, and once touch input has been declared
// hover never counts as reliable there.
export function precisePointer() {
  return isComputer() || mediaMatches("(pointer: fine)");
}

export function reliableHover() {
  if (isComputer()) return true;
  if (touchDeclared) return false;
  return mediaMatches("(hover: hover)");
}

export function declareTouch() {
  touchDeclared = true;
}

// A computed table entry: defines `key` on `group` as a text chosen when it is
// read, one for a computer and another for a phone or tablet.
export function byDevice(group, key, computerText, otherText) {
  Object.defineProperty(group, key, {
    enumerable: true,
    configurable: true,
    get: () => (isComputer() ? computerText : otherText),
  });
  return group;
}

// For tests: back to the state of a fresh page.
export function resetDevice() {
  current = "telemovel";
  touchDeclared = false;
}
