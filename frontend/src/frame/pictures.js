// Pictures with a dark twin: the dark version of "a/b.png" is "a/b-dark.png".
// A screen asks for a picture by its path and the colour mode; in dark mode it
// gets the twin when there is one, and the plain picture otherwise.

export function darkTwinOf(path) {
  const slash = path.lastIndexOf("/");
  const dot = path.lastIndexOf(".");
  if (dot <= slash + 1) return `${path}-dark`;
  return `${path.slice(0, dot)}-dark${path.slice(dot)}`;
}

// `hasPicture(path)` says whether a picture is among the front end's files.
export function pictureFor(path, mode, hasPicture) {
  if (mode !== "dark") return path;
  const twin = darkTwinOf(path);
  return hasPicture(twin) ? twin : path;
}
