// The page corrector. Its screens come with their own parts; until then it
// shows its empty frame.
import "./corrector.css";

export function CorrectorApp() {
  return <div className="app corrector" />;
}

export default CorrectorApp;
