// A scene's small board inside another screen (practice, the live room), or
// the whole scene inside a lesson,
// drawn by the scene module once it has loaded; nothing while it loads, or
// when it cannot, so that the screen around it never waits for it.
import { Suspense } from "react";

import { ModuleBoundary, loadable } from "../../frame/loadable.jsx";
import { currentLocale } from "../../frame/locale.js";
import { themeNamed } from "../common/table.js";
import { scenesOf } from "./catalogue.js";

const Board = loadable(() => import("./Scene.jsx").then((module) => ({ default: module.SceneBoard })));

// The scene of a course to show beside work on it: the first the language
// offers, or null.
export function sceneOfCourse(domain, language = currentLocale() === "pt-BR" ? "pt" : "en") {
  if (!domain) return null;
  return scenesOf(language, domain)[0]?.key ?? null;
}

// The course a theme belongs to, or null when the language does not show it.
export const courseOfTheme = (id) => (id ? (themeNamed(id)?.domain ?? null) : null);

// A lesson's whole scene keeps its room while its module loads: the lesson's
// cards under it do not jump down the page once it is drawn (a strip being
// written on would move from under the pen).
export function SceneBeside({ scene, nav, heading = null, embedded = false }) {
  if (!scene) return null;
  return (
    <div className="cx-scene-beside">
      {heading ? <h2 className="cx-eyebrow">{heading}</h2> : null}
      <ModuleBoundary onRetry={() => Board.retry()} fallback={() => null}>
        <Suspense fallback={embedded ? <div className="cx-scene-waiting" aria-hidden="true" /> : null}>
          <Board scene={scene} nav={nav} embedded={embedded} />
        </Suspense>
      </ModuleBoundary>
    </div>
  );
}
