// A tutor's message text. It comes from outside, so it is rendered by the
// safe Markdown renderer, and its links open only through the shell.
import { useMemo, useState } from "react";

import { insideShell, invokeCommand } from "../frame/client.js";
import { errorText } from "../errors.js";
import { conversationWords as words } from "../use-color-mode.js";
import { renderMessage } from "./markdown.js";

// Opens an allowed link: through the desktop shell, else a new browsing context.
export async function openLink(url) {
  if (insideShell()) await invokeCommand("open_external_link", { url });
  else globalThis.open?.(url, "_blank", "noopener,noreferrer");
}

export function MessageText({ text }) {
  const html = useMemo(() => renderMessage(text, { imageWord: words.image, openImageWord: words.openImage }), [text]);
  const [failure, setFailure] = useState(null);
  const activate = (event) => {
    const link = event.target.closest?.("[data-href]");
    if (!link) return;
    if (event.type === "keydown" && event.key !== "Enter") return;
    event.preventDefault();
    setFailure(null);
    openLink(link.getAttribute("data-href")).catch((error) => setFailure(error));
  };
  return (
    <div className="nb-message-text">
      <div className="nb-markdown" onClick={activate} onKeyDown={activate} dangerouslySetInnerHTML={{ __html: html }} />
      {failure ? <p className="nb-draft-error">{errorText(failure) || words.linkFailed}</p> : null}
    </div>
  );
}
