// Which screen the shell draws: the first rule of the gating order that
// applies. The account part reads what the service reports (`account_status`,
// a failure counting as no service): without a configured online service the
// learner works offline everywhere; with one, signing in comes first, except
// for help and talking to us.
import { PAGE_LIKE } from "../common/route.js";

// state: { startup (the start-up answer or null), account (the account status,
// null until known), emailNeeded, copyOffer (the offer is shown), keepingPhoto,
// wide, embedded, route }
export function gatedScreen(state) {
  const { startup, account, route } = state;
  if (!startup || startup.status === "opening") return "loading";
  if (startup.status === "blocked") return "blocked";
  if (!account) return "loading";
  if (route.screen === "help" || route.screen === "talk") return route.screen;
  const signInDue = account.service === true && !account.signedIn;
  const emailDue = !signInDue && account.signedIn === true && state.emailNeeded === true;
  if (route.screen === "live" && !signInDue && !emailDue) return "live";
  if (signInDue) return "signIn";
  if (emailDue) return "email";
  if (state.copyOffer) return "copyOffer";
  if (state.keepingPhoto) return "keepingPhoto";
  if (PAGE_LIKE.includes(route.screen) || route.screen === "notebook") {
    if (state.wide && !state.embedded) return "pagesBeside";
    return route.screen === "notebook" ? "notebook" : "page";
  }
  return route.screen;
}

// The account status as the shell keeps it: a failed or odd answer means no
// service.
export function accountOf(answer) {
  if (!answer || typeof answer !== "object") return { service: false, signedIn: false, account: undefined };
  const service = answer.service === true;
  const id = typeof answer.account === "string" && answer.account ? answer.account : null;
  const signedIn = service && (answer.signedIn === true || id !== null);
  return {
    service,
    signedIn,
    // The id the preferences mirror follows: the signed-in id, "" when signed
    // out of a configured service, nothing without one.
    account: !service ? undefined : signedIn ? (id ?? "") : "",
    locale: typeof answer.locale === "string" ? answer.locale : null,
    shown: typeof answer.shown === "string" ? answer.shown : null,
  };
}
