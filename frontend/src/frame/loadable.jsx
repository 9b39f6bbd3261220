// Module groups loaded on demand, a load that failed shown as the start-up
// gate's failure with its Retry action instead of a blank page.
import { Component, lazy } from "react";

import startWords from "../words/en.js";

// A lazily loaded group that can be tried again: React keeps a lazy component
// whose load failed failed for good, so a retry makes a new one.
//
// `preload()` starts the load (once; again after a failure) and answers a
// promise of the module. A group whose module has already arrived renders at
// once instead of suspending: a Suspense fallback, once shown, holds back the
// content that replaces it for 300 ms.
export function loadable(load) {
  let module = null;
  let loading = null;
  const preload = () => {
    if (module) return Promise.resolve(module);
    if (!loading) {
      loading = load().then(
        (loaded) => (module = loaded),
        (error) => {
          loading = null;
          throw error;
        },
      );
    }
    return loading;
  };
  // React's lazy takes a thenable that calls back at once as already resolved.
  const start = () => (module ? { then: (resolve) => resolve(module) } : preload());
  let current = lazy(start);
  function Loaded(props) {
    const Group = current;
    return <Group {...props} />;
  }
  Loaded.preload = preload;
  Loaded.loaded = () => module !== null;
  Loaded.retry = () => {
    current = lazy(start);
  };
  return Loaded;
}

// Shows `fallback(retry)` in place of its content when the content fails (a
// module group that cannot be loaded) and tells `onFailure`; `retry` runs
// `onRetry` and shows the content again.
export class ModuleBoundary extends Component {
  constructor(props) {
    super(props);
    this.state = { failed: false };
    this.retry = () => {
      this.props.onRetry?.();
      this.setState({ failed: false });
    };
  }

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch() {
    this.props.onFailure?.();
  }

  render() {
    return this.state.failed ? this.props.fallback(this.retry) : this.props.children;
  }
}

const words = startWords.startupGateWords;

// The gate's failure, for when the gate's own group could not be loaded: the
// same card, with its Retry and Quit actions, in plain elements of the frame.
export function LoadFailure({ onRetry, onQuit }) {
  return (
    <main className="nb-startup app">
      <section className="nb-startup-card">
        <div className="eyebrow">{words.eyebrow}</div>
        <h1>{words.reopen}</h1>
        <p role="alert">{words.loadFailed}</p>
        <div className="nb-startup-actions">
          <button type="button" className="button button-primary" onClick={onRetry}>
            {words.retry}
          </button>
          <button type="button" className="button button-ghost" onClick={onQuit}>
            {words.quit}
          </button>
        </div>
      </section>
    </main>
  );
}
