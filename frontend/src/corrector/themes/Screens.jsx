// The learning screens as the shell draws them: narrow, one screen at a
// time; wide, the learn strip (domains, paths, themes) beside the theme pane,
// which opens the theme, its ways in and its exercises in place.
import "./themes.css";
import "./link.js";
import { DiscoverScreen, ExerciseScreen, StepsScreen } from "./Lesson.jsx";
import { LearnScreen, LearnStrip, ThemeScreen, themeOfNow, useCourse } from "./Learn.jsx";
import { useProgress } from "./Pieces.jsx";
import { usePaths } from "./paths.js";
import { themeNamed } from "../common/table.js";
import { words } from "../strings.js";

function Pane({ route, nav, inPane }) {
  const key = `${route.theme}/${route.lesson ?? ""}`;
  switch (route.screen) {
    case "theme":
      return <ThemeScreen key={key} route={route} nav={nav} inPane={inPane} />;
    case "discover":
      return <DiscoverScreen key={key} route={route} nav={nav} inPane={inPane} />;
    case "steps":
      return <StepsScreen key={key} route={route} nav={nav} inPane={inPane} />;
    case "exercise":
      return <ExerciseScreen key={key} route={route} nav={nav} />;
    default:
      return null;
  }
}

function LearnBeside({ route, nav, focus }) {
  const named = route.screen === "learn" ? null : themeNamed(route.theme);
  const { offered, course: asked } = useCourse(route);
  const course = named?.domain ?? asked;
  const { done, known } = useProgress();
  const place = usePaths();
  const now = route.screen === "learn" && course && known ? themeOfNow(course, done, place) : null;
  const shown = route.screen === "learn" ? (now ? { screen: "theme", theme: now.id } : null) : route;
  return (
    <div className="cx-beside cx-learn-beside">
      {!focus ? <LearnStrip course={course} offered={offered} nav={nav} current={shown?.theme ?? null} /> : null}
      <div className="cx-pane-main cx-learn-pane">
        {shown ? <Pane route={shown} nav={nav} inPane /> : <p className="cx-quiet">{words.themeWords.reading}</p>}
      </div>
    </div>
  );
}

export function Learning({ route, nav, wide, focus = false }) {
  if (wide) return <LearnBeside route={route} nav={nav} focus={focus} />;
  if (route.screen === "learn") return <LearnScreen route={route} nav={nav} />;
  return <Pane route={route} nav={nav} inPane={false} />;
}
