// Building blocks the workspace screens share: a workspace pane, a two-pane
// split with a draggable divider (tabs when the body cannot hold both panes),
// a scroller that follows the bottom of a conversation, and the input-method
// guard for key handlers.
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";

import { Button } from "../components/Button.jsx";
import { DialogPlace } from "./Dialog.jsx";
import { workspaceSplitWords as words } from "../use-color-mode.js";
import { splitFirst } from "./layout.js";

export function WorkspacePane({ id, label, actions = null, hidden = false, children }) {
  return (
    <section className="nb-pane" id={`workspace-pane-${id}`} aria-label={label} hidden={hidden}>
      <header className="nb-pane-head">
        <h2 className="nb-pane-title">{label}</h2>
        {actions}
      </header>
      {children}
    </section>
  );
}

// The tab a key moves to in a tab list of `n` tabs from `index`: the arrows
// move cyclically, Home and End jump; undefined for any other key.
function tabMove(key, index, n) {
  return { ArrowRight: (index + 1) % n, ArrowLeft: (index + n - 1) % n, Home: 0, End: n - 1 }[key];
}

// A tab list with only the current tab in the focus order: a click or a move
// by key focuses the tab and hands its name to `onChoose`. `title(name)` draws
// each tab's label.
export function RovingTabs({ label, className = "", names, current, title, onChoose }) {
  const refs = useRef({});
  const choose = (name) => {
    refs.current[name]?.focus();
    onChoose(name);
  };
  return (
    <div role="tablist" aria-label={label} className={`nb-tabs ${className}`.trim()}>
      {names.map((name, index) => (
        <button
          key={name}
          ref={(node) => (refs.current[name] = node)}
          type="button"
          role="tab"
          className="nb-tab"
          aria-selected={current === name}
          tabIndex={current === name ? 0 : -1}
          onClick={() => choose(name)}
          onKeyDown={(event) => {
            const next = tabMove(event.key, index, names.length);
            if (next === undefined) return;
            event.preventDefault();
            choose(names[next]);
          }}
        >
          {title(name)}
        </button>
      ))}
    </div>
  );
}

// True while a key event belongs to a text composition: during composition,
// with key code 229, or within 30 ms after the composition ended.
export function composing(event, compositionEndedAt, now = Date.now()) {
  if (event.isComposing || event.keyCode === 229) return true;
  return compositionEndedAt !== null && now - compositionEndedAt < 30;
}

// Tracks composition end times on the document for `composing`.
export function useInputMethodGuard() {
  const ended = useRef(null);
  useEffect(() => {
    const onEnd = () => (ended.current = Date.now());
    document.addEventListener("compositionend", onEnd, true);
    return () => document.removeEventListener("compositionend", onEnd, true);
  }, []);
  return useCallback((event) => composing(event, ended.current), []);
}

// True where the page scrolls as a whole (the compact layout's centre): there a
// vertical split stacks its two panes at their content's height, one under the
// other, instead of giving each a scrolling strip of a short window.
export const StackedSplits = createContext(false);

// Whether a vertical split should stack its panes: split, it stacks as soon as
// a pane's content runs past the pane; stacked, it splits again once both
// contents (their stacked heights) fit the height the split last had, and on
// every change of the window's size, which may have brought the room it
// lacked. Answers { stacked, needs }: `needs` are the panes' content heights
// measured when stacked, which the split then keeps. A content whose height
// followed its pane's could turn the two back and forth: after a few returns
// to the split without a change of the window's size, the split stays stacked.
function useShortSplit(enabled, { body, lead, rest, divider, least }) {
  const [state, setState] = useState({ stacked: false, needs: null });
  const shown = useRef(state);
  shown.current = state;
  const room = useRef({ height: 0, track: 0 });
  const turns = useRef(0);
  const check = useCallback(() => {
    const [one, two] = [lead.current, rest.current];
    if (!enabled || !one || !two || !body.current) return;
    if (!shown.current.stacked) {
      // A body too small for both minimums may show the panes as tabs instead.
      if (body.current.clientHeight < least) return;
      const overflows = (pane) => pane.scrollHeight > pane.clientHeight + 1;
      if (!overflows(one) && !overflows(two)) return;
      room.current = { height: body.current.clientHeight, track: divider.current?.offsetHeight ?? 0 };
      setState({ stacked: true, needs: null });
      return;
    }
    const needs = [one.offsetHeight, two.offsetHeight];
    if (turns.current >= 4 || needs[0] + needs[1] + room.current.track > room.current.height - 2) return;
    turns.current += 1;
    setState({ stacked: false, needs });
  }, [enabled, body, lead, rest, divider, least]);
  useLayoutEffect(check);
  useEffect(() => {
    if (!enabled) return undefined;
    const observer = globalThis.ResizeObserver ? new ResizeObserver(() => check()) : null;
    for (const pane of [lead.current, rest.current]) for (const child of pane?.children ?? []) observer?.observe(child);
    return () => observer?.disconnect();
  }, [enabled, state.stacked, check]);
  useEffect(() => {
    if (!enabled) return undefined;
    const resized = () => {
      turns.current = 0;
      if (shown.current.stacked) setState({ stacked: false, needs: null });
      else check();
    };
    globalThis.addEventListener("resize", resized);
    return () => globalThis.removeEventListener("resize", resized);
  }, [enabled, check]);
  return enabled ? state : { stacked: false, needs: null };
}

// A split of two panels along an axis; the first pane takes body × ratio,
// kept so both keep their minimum sizes. `onRatio(value, persist)` stores it;
// `label` names the tab list the split turns into when the body is too small.
// With `fitSecond`, the second pane of a vertical split is never shorter than
// its content while the first keeps its minimum: a form there (a composer with
// its status line) shows whole instead of scrolling in a strip.
// With `stackWhenShort`, a vertical split whose body cannot hold both panes'
// contents stacks them at their content's height, one under the other, as the
// compact layout does, and the column around it scrolls as a whole: what the
// learner works on is never read through two scroll areas, one in the other.
// With `tabsWhenSmall` as well, a body smaller than both minimums shows the
// panes as tabs rather than stacked. With `stacked`, a vertical split stacks
// wherever, split, it would have room for both minimums.
export function Split({
  id,
  axis = "horizontal",
  label = words.mathPane,
  ratio,
  onRatio,
  minFirst = 200,
  minSecond: least = 200,
  fitSecond = false,
  stackWhenShort = false,
  tabsWhenSmall = false,
  stacked: alwaysStacked = false,
  first,
  second,
}) {
  const body = useRef(null);
  const lead = useRef(null);
  const rest = useRef(null);
  const divider = useRef(null);
  const [size, setSize] = useState(0);
  const [need, setNeed] = useState(0);
  const [tab, setTab] = useState(0);
  const [dialogs, setDialogs] = useState([0, 0]);
  const drag = useRef(null);
  const frame = useRef(0);
  const horizontal = axis === "horizontal";
  // A dialog opened in a pane makes it the tab shown, and is told to the
  // place around the split.
  const outer = useContext(DialogPlace);
  const places = useMemo(
    () =>
      [0, 1].map((index) => () => {
        const count = (change) => setDialogs((open) => open.map((n, i) => (i === index ? n + change : n)));
        count(1);
        setTab(index);
        const told = outer?.();
        return () => {
          count(-1);
          told?.();
        };
      }),
    [outer],
  );
  const short = useShortSplit(stackWhenShort && !horizontal, { body, lead, rest, divider, least: tabsWhenSmall ? minFirst + least : 0 });
  // Stacked on request only where the split had room for both minimums: a
  // body too small for them shows tabs instead. The room is measured split,
  // again after every change of the window's size.
  const [roomy, setRoomy] = useState(false);
  const stacked = (useContext(StackedSplits) || (alwaysStacked && roomy) || short.stacked) && !horizontal;

  useLayoutEffect(() => {
    const element = body.current;
    if (!element) return undefined;
    const measure = () => setSize((horizontal ? element.clientWidth : element.clientHeight) || 0);
    measure();
    const observer = globalThis.ResizeObserver ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => observer?.disconnect();
  }, [horizontal]);

  useLayoutEffect(() => {
    if (!alwaysStacked || horizontal || stacked || size === 0) return;
    setRoomy(size >= minFirst + least);
  }, [alwaysStacked, horizontal, stacked, size, minFirst, least]);
  useEffect(() => {
    if (!alwaysStacked) return undefined;
    const resized = () => setRoomy(false);
    globalThis.addEventListener("resize", resized);
    return () => globalThis.removeEventListener("resize", resized);
  }, [alwaysStacked]);

  // The height the second pane's content asks for, followed as it changes.
  useLayoutEffect(() => {
    const pane = fitSecond && !horizontal ? rest.current : null;
    if (!pane) return undefined;
    const measure = () => {
      const top = pane.getBoundingClientRect().top - pane.scrollTop;
      let bottom = top;
      for (const child of pane.children) {
        const margin = parseFloat(getComputedStyle(child).marginBottom) || 0;
        bottom = Math.max(bottom, child.getBoundingClientRect().bottom + margin);
      }
      setNeed(Math.ceil(bottom - top + (parseFloat(getComputedStyle(pane).paddingBottom) || 0)));
    };
    measure();
    const observer = globalThis.ResizeObserver ? new ResizeObserver(measure) : null;
    for (const child of pane.children) observer?.observe(child);
    return () => observer?.disconnect();
  }, [fitSecond, horizontal, size > 0]);

  // The divider stands between the panes, out of the second's share.
  const track = divider.current?.offsetHeight ?? 0;
  const minSecond = fitSecond && size > 0 ? Math.max(least, Math.min(need + track, size - minFirst)) : least;
  const shared = splitFirst(size, ratio, minFirst, minSecond);
  // Back from stacking, each pane keeps at least its content's height.
  const firstSize = shared === null || !short.needs ? shared : Math.min(Math.max(shared, short.needs[0]), size - track - short.needs[1]);
  const apply = (value, persist) => {
    const bounded = Math.min(0.95, Math.max(0.05, value));
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => onRatio(bounded, persist));
  };
  // A first pane of `pixels`, kept within both minimums, as a share: what is
  // saved is what the learner sees, not a share past a limit.
  const place = (pixels, persist) => {
    if (size > 0 && Number.isFinite(pixels)) apply(Math.min(size - minSecond, Math.max(minFirst, pixels)) / size, persist);
  };

  // One tree for the three forms (split, stacked and tabs), each pane in its
  // place in it: a window that turns the split into tabs and back keeps what
  // the panes hold. As tabs, only the chosen tab's pane is drawn, and the pane
  // holding an open dialog is the one chosen.
  const tabs = !stacked && size > 0 && firstSize === null;
  const pane = (index, ref, className, extra) => {
    const panel = index === 0 ? first : second;
    const drawn = !tabs || tab === index || dialogs[index] > 0;
    const content = drawn ? <DialogPlace.Provider value={places[index]}>{panel.content}</DialogPlace.Provider> : null;
    if (tabs) {
      return (
        <div role={tab === index ? "tabpanel" : undefined} hidden={tab !== index}>
          {content}
        </div>
      );
    }
    return (
      <div ref={ref} className={className} aria-label={panel.label} {...extra}>
        {content}
      </div>
    );
  };
  const step = (delta) => place(firstSize + delta, true);
  const separator = (
    <div
      ref={divider}
      role="separator"
      tabIndex={0}
      aria-orientation={horizontal ? "vertical" : "horizontal"}
      aria-label={words.resize(first.label)}
      className="nb-divider"
      onPointerDown={(event) => {
        drag.current = { at: horizontal ? event.clientX : event.clientY, start: firstSize, ratio };
        event.currentTarget.setPointerCapture?.(event.pointerId);
      }}
      onPointerMove={(event) => {
        if (!drag.current) return;
        const moved = (horizontal ? event.clientX : event.clientY) - drag.current.at;
        place(drag.current.start + moved, false);
      }}
      onPointerUp={(event) => {
        if (!drag.current) return;
        const moved = (horizontal ? event.clientX : event.clientY) - drag.current.at;
        place(drag.current.start + moved, true);
        drag.current = null;
      }}
      onPointerCancel={() => {
        if (drag.current) apply(drag.current.ratio, true);
        drag.current = null;
      }}
      onLostPointerCapture={() => {
        if (drag.current) apply(drag.current.ratio, true);
        drag.current = null;
      }}
      onKeyDown={(event) => {
        const big = event.shiftKey ? 30 : 10;
        const back = horizontal ? "ArrowLeft" : "ArrowUp";
        const on = horizontal ? "ArrowRight" : "ArrowDown";
        if (event.key === back) step(-big);
        else if (event.key === on) step(big);
        else if (event.key === "Home") place(minFirst, true);
        else if (event.key === "End") place(size - minSecond, true);
        else if (event.key === "Escape" && drag.current) {
          apply(drag.current.ratio, true);
          drag.current = null;
        } else return;
        event.preventDefault();
      }}
    />
  );
  const form = stacked ? "nb-split-stacked" : tabs ? "nb-split-tabs" : `nb-split-${axis}`;
  return (
    <div ref={body} className={`nb-split ${form}`} data-split={id}>
      {tabs ? (
        <div role="tablist" aria-label={label} className="nb-tabs">
          {[first, second].map((panel, index) => (
            <button key={panel.id} role="tab" type="button" className="nb-tab" aria-selected={tab === index} onClick={() => setTab(index)}>
              {panel.label}
            </button>
          ))}
        </div>
      ) : null}
      {pane(0, lead, "nb-split-pane", stacked ? {} : { style: { flexBasis: firstSize ?? `${ratio * 100}%` } })}
      {stacked || tabs ? null : separator}
      {pane(1, rest, `nb-split-pane nb-split-rest${fitSecond && !horizontal && !stacked ? " nb-split-fit" : ""}`)}
    </div>
  );
}

// Keeps a conversation at its bottom while the reader is within 48 pixels of
// it; otherwise offers a way back to the latest. It follows what grows where
// it stands as well as what is added (a guide's message gains its buttons
// once the guide is ready, with no message added), so that the newest is
// drawn in view. A reader who scrolls back near the bottom is not moved the
// last few pixels: the list would jump under the pointer.
// Only a move up is the reader's leaving the bottom: the scroll event of the
// list's own move comes a frame late, and finds the list grown below it when
// a message gained its buttons in between; read as the reader's, it stopped
// the following with the newest message out of sight.
export function FollowBottom({ jumpLabel, children, watch }) {
  const box = useRef(null);
  const content = useRef(null);
  const [near, setNear] = useState(true);
  const following = useRef(near);
  following.current = near;
  // Where the list stood after its last move, the reader's or its own.
  const stood = useRef(0);
  const toBottom = () => {
    if (!box.current) return;
    box.current.scrollTop = box.current.scrollHeight;
    stood.current = box.current.scrollTop;
  };
  useLayoutEffect(() => {
    if (following.current) toBottom();
  }, [watch]);
  useLayoutEffect(() => {
    if (typeof ResizeObserver !== "function" || !content.current) return undefined;
    const observer = new ResizeObserver(() => {
      if (following.current) toBottom();
    });
    observer.observe(content.current);
    return () => observer.disconnect();
  }, []);
  return (
    <div className="nb-follow">
      <div
        ref={box}
        className="nb-follow-body"
        onScroll={(event) => {
          const element = event.currentTarget;
          const distance = element.scrollHeight - element.scrollTop - element.clientHeight;
          const up = element.scrollTop < stood.current;
          stood.current = element.scrollTop;
          if (following.current && !up) {
            if (distance > 48) toBottom();
            return;
          }
          setNear(distance <= 48);
        }}
      >
        <div ref={content}>{children}</div>
      </div>
      {near ? null : (
        <Button
          variant="outline"
          size="sm"
          onClick={() => {
            setNear(true);
            toBottom();
          }}
        >
          {jumpLabel}
        </Button>
      )}
    </div>
  );
}
