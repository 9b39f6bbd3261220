// What a browser shows outside the desktop shell: a still design sketch that
// calls no command.
import { LogoMark } from "../components/LogoMark.jsx";

export function Prototype() {
  return (
    <main className="nb-startup app">
      <section className="nb-startup-card">
        <LogoMark color="var(--green)" />
        <h1>Lumaro</h1>
      </section>
    </main>
  );
}
