// Tutor and guide messages: Markdown with inline ($…$, \(…\)) and display
// ($$…$$, \[…\], ```math) mathematics. The text comes from outside, so
// nothing in it is trusted: raw HTML is off, KaTeX runs without trusted
// commands and with bounded macro expansion and sizes, link targets pass only
// an allowlist, and images are never loaded (they become links).
import katex from "katex";
import MarkdownIt from "markdown-it";

export const MATH_LIMIT = 8192;

const KATEX = { throwOnError: false, trust: false, strict: "ignore", maxExpand: 1000, maxSize: 20, output: "htmlAndMathml" };

// Fragment anchors, or http(s) addresses without a user name or password.
export function allowedLink(href) {
  const target = String(href ?? "").trim();
  if (/^#[A-Za-z0-9_:-]+$/.test(target)) return target;
  let url;
  try {
    url = new URL(target);
  } catch {
    return null;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return null;
  if (url.username || url.password) return null;
  if (!/^https?:\/\//i.test(target)) return null;
  return url.href;
}

function typesetMath(latex, display) {
  return katex.renderToString(latex, { ...KATEX, displayMode: display });
}

// Inline mathematics: $…$ (not $$) and \(…\).
function mathInline(state, silent) {
  const src = state.src;
  const start = state.pos;
  let open;
  let close;
  if (src.startsWith("\\(", start)) [open, close] = ["\\(", "\\)"];
  else if (src[start] === "$" && src[start + 1] !== "$") [open, close] = ["$", "$"];
  else return false;
  if (open === "$" && /\s/.test(src[start + 1] || " ")) return false;
  let end = src.indexOf(close, start + open.length);
  while (end > 0 && src[end - 1] === "\\" && close === "$") end = src.indexOf(close, end + 1);
  if (end < 0 || end === start + open.length) return false;
  if (!silent) {
    const token = state.push("math_inline", "math", 0);
    token.content = src.slice(start + open.length, end);
  }
  state.pos = end + close.length;
  return true;
}

// Display mathematics: $$…$$ or \[…\] starting a block, possibly over lines.
function mathBlock(state, startLine, endLine, silent) {
  const first = state.bMarks[startLine] + state.tShift[startLine];
  const lineText = state.src.slice(first, state.eMarks[startLine]);
  let close;
  if (lineText.startsWith("$$")) close = "$$";
  else if (lineText.startsWith("\\[")) close = "\\]";
  else return false;
  if (silent) return true;
  let content = "";
  let line = startLine;
  let rest = lineText.slice(2);
  for (;;) {
    const at = rest.indexOf(close);
    if (at >= 0) {
      content += rest.slice(0, at);
      break;
    }
    content += `${rest}\n`;
    line += 1;
    if (line >= endLine) return false;
    rest = state.src.slice(state.bMarks[line] + state.tShift[line], state.eMarks[line]);
  }
  const token = state.push("math_block", "math", 0);
  token.block = true;
  token.content = content;
  token.map = [startLine, line + 1];
  state.line = line + 1;
  return true;
}

function escape(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]);
}

function build() {
  const md = new MarkdownIt({ html: false, linkify: false, typographer: false });
  md.inline.ruler.after("escape", "math_inline", mathInline);
  md.block.ruler.before("fence", "math_block", mathBlock, { alt: ["paragraph", "reference", "blockquote", "list"] });
  md.validateLink = () => true; // every target goes through the allowlist below instead
  md.renderer.rules.math_inline = (tokens, i) => typesetMath(tokens[i].content, false);
  md.renderer.rules.math_block = (tokens, i) =>
    tokens[i].content.length > MATH_LIMIT
      ? `<pre class="nb-md-code"><code>${escape(tokens[i].content)}</code></pre>\n`
      : `<div class="nb-md-display">${typesetMath(tokens[i].content, true)}</div>\n`;
  const fence = md.renderer.rules.fence;
  md.renderer.rules.fence = (tokens, i, options, env, self) => {
    const token = tokens[i];
    const lang = (token.info || "").trim().split(/\s+/)[0];
    if (lang === "math" || lang === "latex" || lang === "tex") {
      if (token.content.length > MATH_LIMIT) return `<pre class="nb-md-code"><code>${escape(token.content)}</code></pre>\n`;
      return `<div class="nb-md-display">${typesetMath(token.content, true)}</div>\n`;
    }
    return fence(tokens, i, options, env, self);
  };
  // Links: a kept target carries data-href (opened by the page through the
  // shell), never an href the web view could follow by itself.
  md.renderer.rules.link_open = (tokens, i, options, env) => {
    const href = allowedLink(tokens[i].attrGet("href"));
    env.links = env.links || [];
    env.links.push(href);
    return href ? `<a class="nb-md-link" data-href="${escape(href)}" role="link" tabindex="0">` : `<span class="nb-md-plain">`;
  };
  md.renderer.rules.link_close = (tokens, i, options, env) => {
    const href = env.links?.pop();
    return href ? "</a>" : "</span>";
  };
  md.renderer.rules.image = (tokens, i, options, env, self) => {
    const token = tokens[i];
    const alt = self.renderInlineAsText(token.children || [], options, env) || env.imageWord || "Image";
    const href = allowedLink(token.attrGet("src"));
    const open = href ? ` <a class="nb-md-link" data-href="${escape(href)}" role="link" tabindex="0">${escape(env.openImageWord || "· Open image")}</a>` : "";
    return `<span class="nb-md-image">${escape(alt)}${open}</span>`;
  };
  return md;
}

let renderer;

// The message's HTML: safe to place in the page as is.
export function renderMessage(text, { imageWord = "Image", openImageWord = "· Open image" } = {}) {
  renderer ||= build();
  return renderer.render(String(text ?? ""), { imageWord, openImageWord });
}
