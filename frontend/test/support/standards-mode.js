// The page the application ships declares its doctype, so the web view draws
// it in standards mode; happy-dom's document does not say which mode it is in.
// KaTeX takes a document that does not say for one in quirks mode: it warns
// once as it is first evaluated and refuses to draw into the document. The
// warning also came late in files whose screens load KaTeX with a group the
// page goes on loading after the tests: written while the test worker closed,
// it failed the whole run. Every document here is in standards mode, as the
// page is.
if (typeof document !== "undefined" && document.compatMode === undefined)
  Object.defineProperty(document, "compatMode", { value: "CSS1Compat", configurable: true });
