// The library's screens as the shell draws them: the library, a book's front
// page, the chapter reader, the reading diary and the proposition comparison.
import "./library.css";

import { ComparisonScreen } from "./Comparison.jsx";
import { BookScreen, LibraryScreen } from "./Library.jsx";
import { DiaryScreen } from "./Diary.jsx";
import { ReaderScreen } from "./Reader.jsx";

export const LIBRARY_SCREENS = Object.freeze(["biblioteca", "livro", "leitor", "diario", "comparacao"]);

export function LibraryScreens({ route, nav, wide, backAbove = false }) {
  switch (route.screen) {
    case "livro":
      return <BookScreen key={route.livro} route={route} nav={nav} wide={wide} />;
    case "leitor":
      return <ReaderScreen route={route} nav={nav} wide={wide} backAbove={backAbove} />;
    case "diario":
      return <DiaryScreen key={route.livro} route={route} nav={nav} />;
    case "comparacao":
      return <ComparisonScreen route={route} nav={nav} />;
    default:
      return <LibraryScreen nav={nav} />;
  }
}

export default LibraryScreens;
