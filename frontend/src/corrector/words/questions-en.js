// The words of the question box: asking about a page, a line, a lesson or a
// figure, typed or said aloud.
import { plural } from "./format.js";

export default {
  questionWords: {
    title: "Ask whatever you like",
    earlier: "Your questions",
    readyHeading: "Ask one of these",
    readyFigure: ["What does it show?", "With numbers", "Step by step", "Why does it change like that?"],
    field: "Write your question",
    fieldAfterPrepared: "Or write your question",
    fieldAfterReady: "Or in your own words",
    ask: "Ask",
    asking: "Answering…",
    close: "Close",
    say: "Say the question",
    stop: "Stop, and write what I said",
    heard: "Heard. Fix whatever needs fixing, then ask.",
    nothingHeard: "Nothing was heard. Try again, or type it.",
    noMicrophone: "The microphone isn't available here. Type the question.",
    refusals: {
      closed: "Questions in your own words aren't open right now. The ones above answer straight away.",
      offline: "No connection. The question stays written; send it when there's a network.",
      unconfigured: "No tutor service is set up on this computer, so questions can't be answered here. The question stays written.",
      unchecked: "This answer had a wrong calculation, so I won't show it. Ask the question another way, or open the solution.",
      refused: "I can't answer that here. Ask about the lesson or the exercise.",
      size: (n) => `A question can be up to ${plural(n, "character", "characters")} long.`,
      limit: "Too many questions have been asked from this network today. They open again tomorrow.",
      other: "Lumaro couldn't answer right now. Try again in a little while.",
    },
  },
};
