// Previews of the parameter c while the slider moves or the animation runs,
// and keeping the previewed value as the accepted one.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { PreviewChannel } from "../preview.js";
import { rationalFromSlider, rationalNumber, sameRational } from "../rational.js";
import { ANIMATION, animationValues } from "./polynomial.js";

export function useParameterPreview(controller, view) {
  const [preview, setPreview] = useState(null); // { parameter, answer }
  const [previewError, setPreviewError] = useState(null);
  const [animating, setAnimating] = useState(false);
  const animation = useRef(null);
  const latest = useRef(null);
  const channel = useMemo(
    () =>
      new PreviewChannel({
        request: (args) => controller.read("preview_math", args),
        show: (answer, args) => {
          setPreviewError(null);
          setPreview({ parameter: args.parameter, answer });
        },
        fail: (error) => setPreviewError(error),
      }),
    [controller],
  );
  const notebookId = view?.notebook?.id;
  const revisionId = view?.mathRevision?.id ?? null;
  const domain = view?.result?.domain || view?.mathRevision?.domain || "real";

  // A new accepted revision ends every preview and the animation.
  useEffect(() => {
    if (animation.current) {
      clearInterval(animation.current);
      animation.current = null;
      setAnimating(false);
    }
    channel.reset();
    latest.current = null;
    setPreview(null);
    setPreviewError(null);
  }, [channel, notebookId, revisionId]);

  const ask = useCallback(
    (parameter) => {
      if (!notebookId || !revisionId) return;
      latest.current = parameter;
      setPreview((old) => ({ parameter, answer: old?.answer ?? null }));
      channel.ask({ notebookId, mathRevisionId: revisionId, parameter, domain });
    },
    [channel, notebookId, revisionId, domain],
  );

  // Keeps the previewed value with set_parameter. The slider has already
  // moved on from it, so a keep refused as busy is asked again rather than
  // lost.
  const keep = useCallback(() => {
    const value = latest.current;
    latest.current = null;
    if (!value) return Promise.resolve();
    if (sameRational(value, view?.result?.parameter)) {
      channel.reset();
      setPreview(null);
      return Promise.resolve();
    }
    return controller.mutate("set_parameter", { parameter: value }, { askAgainWhenBusy: true }).then(
      () => undefined,
      () => undefined,
    );
  }, [channel, controller, view?.result?.parameter]);

  const stopAnimation = useCallback(() => {
    if (animation.current) {
      clearInterval(animation.current);
      animation.current = null;
      setAnimating(false);
    }
  }, []);

  // Before any other change: end the animation and keep a pending preview.
  const settle = useCallback(() => {
    stopAnimation();
    return keep();
  }, [keep, stopAnimation]);

  // Ends every preview without keeping it (before the thought is cleared).
  const end = useCallback(() => {
    stopAnimation();
    latest.current = null;
    channel.reset();
    setPreview(null);
    setPreviewError(null);
  }, [channel, stopAnimation]);

  const animate = useCallback(() => {
    if (animation.current) {
      settle();
      return;
    }
    const current = rationalNumber(latest.current || view?.result?.parameter);
    const values = animationValues(current);
    let index = 0;
    setAnimating(true);
    animation.current = setInterval(() => {
      ask(rationalFromSlider(values[index]));
      index += 1;
      if (index >= values.length) {
        clearInterval(animation.current);
        animation.current = null;
        setAnimating(false);
        keep();
      }
    }, ANIMATION.everyMs);
  }, [ask, keep, settle, view?.result?.parameter]);

  useEffect(() => () => animation.current && clearInterval(animation.current), []);

  return { preview, previewError, ask, keep, settle, end, animate, animating, channel };
}
