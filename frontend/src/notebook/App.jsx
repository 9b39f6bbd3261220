// The application frame shared by the notebook screens: a top bar over the
// content area.
export function App({ bar = null, children }) {
  return (
    <div className="app">
      <header className="app-bar">{bar}</header>
      {children}
    </div>
  );
}

export function EmptyFrame() {
  return (
    <App>
      <main className="nb-empty-math" />
    </App>
  );
}
