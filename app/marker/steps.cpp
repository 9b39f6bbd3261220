/*
 * Judges one line of working as a step from what stands above it or, failing that, as a new start.
 * judge_step asks the notebook whether the line follows from each candidate thread's premise in
 * turn, and the first usable answer marks it. If none does, it tries a line of the plane, then a
 * vertex or slope formula, and last gives the line as an item of its own, checking a first line
 * against the problem. Claims carries the threads from line to line, so a judgement depends on the
 * lines judged before it. Codes gathered from unanswered questions are kept to the end and decide
 * what an unjudged line reports.
 */
#include "app/marker/steps.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/marker/answers.hpp"
#include "app/marker/judge.hpp"
#include "app/marker/parabolas.hpp"
#include "app/marker/pieces.hpp"
#include "app/marker/plane.hpp"
#include "app/marker/slopes.hpp"
#include "core/reading/characters.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

// These two codes do not stop a later refutation from counting (see passes_over). The scope code
// also opens the letter test in judge_step, and is never picked from the collected codes as the
// line's own.
constexpr std::string_view kScope = "scope_required";
constexpr std::string_view kRelationUnavailable = "relation_unavailable";

// The caller must keep `line` inside `lines`: there is no check here.
const std::string& read(const std::vector<LineIn>& lines, std::size_t line, const Engine& engine) {
  return engine.reading_of(lines[line].text);
}

bool holds_relation(std::string_view reading) { return marking::reading::RELATION().found(reading); }

// thread_at makes a thread's id the position of its first line. An id outside `lines` counts as no
// relation instead of being read.
bool relation_thread(const Engine& engine, const std::vector<LineIn>& lines, const Thread& thread) {
  return thread.id < lines.size() && holds_relation(read(lines, thread.id, engine));
}

// An equation solved on the way to an inequality is asked as one among
// inequalities: its solutions are the boundary, not the answer.
bool equation_among_inequalities(const Engine& engine, const std::vector<LineIn>& lines, std::size_t line,
                                 std::string_view reading) {
  if (!holds_relation(reading) || marking::reading::INEQUALITY().found(reading)) return false;
  // Only later lines are searched: "x = 2" with "x > 2" below it gives false, and so does any
  // reading that is itself an inequality. judge_step stores the result in engine.answer before it
  // asks its first question.
  for (std::size_t later = line + 1; later < lines.size(); ++later)
    if (marking::reading::INEQUALITY().found(read(lines, later, engine))) return false;
  return true;
}

// Lists the threads to ask, in order. A line without a relation can only follow the thread it is
// joined to; a relation may also follow the others, taken from the back of claims.order. With the
// order 0, 1, 2, all relation threads, and joined 1, the result is 1, 2, 0.
std::vector<std::size_t> candidates_of(const Engine& engine, const std::vector<LineIn>& lines, const Claims& claims,
                                       std::optional<std::size_t> joined, bool relation) {
  std::vector<std::size_t> out;
  if (!relation) {
    if (joined) out.push_back(*joined);
    return out;
  }
  if (joined && relation_thread(engine, lines, claims.threads[*joined])) out.push_back(*joined);
  // Keeps the joined thread from being asked twice. An empty `joined` compares unequal to every
  // index, so this test then drops nothing.
  for (auto it = claims.order.rbegin(); it != claims.order.rend(); ++it)
    if (*it != joined && relation_thread(engine, lines, claims.threads[*it])) out.push_back(*it);
  return out;
}

// A fresh thread has one reference as its premise, item and alternative, and `line` is at once its
// origin and the line it is judged against.
Thread thread_at(json::Value item, std::size_t line, std::optional<Product> product = std::nullopt) {
  Thread started;
  started.premise = item;
  started.item = item;
  // The move comes last because the two assignments above still copy from `item`.
  started.alternative = std::move(item);
  started.against = line;
  started.alternative_line = line;
  started.id = line;
  started.searchable = true;
  started.product = std::move(product);
  return started;
}

// Once the notebook has said something other than that a line needs a scope
// or a relation it cannot read, later refutations are not to be trusted.
bool passes_over(const std::vector<std::string>& codes) {
  // "scope_required" alone gives false; with "needs_context" or "premise_unchecked" beside it the
  // result is true.
  return std::any_of(codes.begin(), codes.end(),
                     [](const std::string& code) { return code != kScope && code != kRelationUnavailable; });
}

// Judged against thread `chosen`: the judge's mark, and a right product becomes
// the thread's, for later lines to be its cases.
Task<app::Status> judged_along(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                               Claims& claims, std::size_t line, std::string reading, std::size_t chosen,
                               std::string outcome, json::Value answer) {
  Task<app::Status> judging = judge(engine, lines, marks, reading, line, std::move(outcome), std::move(answer),
                                    claims.threads[chosen]);
  app::Status judged = co_await judging;
  if (!judged) co_return judged;
  // A wrong line, a case, or a line in which product_of finds no product leaves the thread's
  // earlier product in place.
  if (marks[line].verdict == Verdict::Ok && !marks[line].case_of) {
    Task<app::Result<std::optional<Product>>> putting =
        product_of(engine, std::move(reading), line, claims.threads[chosen].premise, chosen);
    app::Result<std::optional<Product>> product = co_await putting;
    if (!product) co_return std::unexpected(std::move(product.error()));
    if (*product) claims.threads[chosen].product = std::move(**product);
  }
  // Reached for wrong lines as well as right ones, but not after an error.
  claims.use(chosen, line);
  co_return app::Status{};
}

// A line that thread `chosen` refuted, tried against the thread's product:
// the product of its cases, or one of them. True when the line was judged,
// false when the search goes on.
Task<app::Result<bool>> product_cases(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                      Claims& claims, std::size_t line, std::string reading, std::size_t chosen) {
  // The thread must have a product: the optional is read without a check here, and judge_step
  // makes that check before the call.
  const Product product = *claims.threads[chosen].product;
  // The product is asked whole only when it names another thread that exists and was started by
  // the product's own line. In that case anything short of "established" hands the line back, and
  // the factors are not tried one by one.
  const bool own_thread = product.thread != chosen && product.thread < claims.threads.size() &&
                          claims.threads[product.thread].id == product.line;
  if (own_thread) {
    Task<Reply> asking = engine.ask(product.item, reading);
    Reply whole = co_await asking;
    if (whole.outcome != "established") co_return false;
    Task<app::Status> judging = judged_along(engine, lines, marks, claims, line, std::move(reading), chosen,
                                             "established", std::move(whole.body));
    app::Status judged = co_await judging;
    if (!judged) co_return std::unexpected(std::move(judged.error()));
    co_return true;
  }
  for (const json::Value& factor : product.factors) {
    Task<Reply> asking = engine.ask(factor, reading);
    const Reply one = co_await asking;
    // With the factors x-2=0 and x+3=0, the line "x = -3" is passed over by the first and taken by
    // the second.
    if (one.outcome != "established") continue;
    // Following the factor yields the step whose conclusion becomes the premise of the new case's
    // thread.
    Task<app::Result<Followed>> following = engine.follow_as(factor, reading, "equivalent");
    app::Result<Followed> followed = co_await following;
    if (!followed) co_return std::unexpected(std::move(followed.error()));
    const std::string& text = lines[line].text;
    if (followed->refused) co_return std::unexpected(inconsistent(line, text, "a case", followed->refused->code));
    const json::Value& evidence = at_ref(followed->step, {"evidence"});
    // The step's first piece of evidence has to confirm the answer just received. A missing or
    // empty list gives an empty outcome, which ends in an error and not in a mark.
    const std::string kept =
        evidence.is_array() && !evidence.empty() ? text_at(evidence.front(), {"outcome"}) : std::string();
    if (kept != "established") co_return std::unexpected(inconsistent(line, text, "a case", kept));
    const json::Value& concluded = at_ref(followed->step, {"conclusion"});
    Mark& mark = marks[line];
    mark.verdict = Verdict::Ok;
    // The mark points back to the product's line, but the case gets a thread of its own, so later
    // lines go on from "x = -3" alone and not from the whole product.
    mark.case_of = product.line;
    mark.against = product.line;
    mark.thread = line;
    claims.start(thread_at(reference(at(concluded, {"itemId"}), at(concluded, {"id"})), line), line);
    co_return true;
  }
  co_return false;
}

// A premise the marker writes itself: the vertex formula of the parabola
// above, or the slope formula through the last two points.
struct Derived {
  std::string text;
  json::Value formula;
  // The line the mark names as the one judged against: the parabola's, or that of the second
  // point.
  std::optional<std::size_t> source;
};

std::optional<Derived> derived_premise(const Engine& engine, const std::vector<LineIn>& lines, const Claims& claims,
                                       std::string_view reading, const Grounds& grounds) {
  if (std::optional<ParabolaAbove> parabola =
          parabola_above(lines, claims, *engine.notation, grounds.problem_plain)) {
    // A parabola above does not end the search: when the line is no claim about its vertex, the
    // slope formula is still tried.
    if (std::optional<VertexPremise> vertex = vertex_premise(reading, parabola->quadratic))
      return Derived{vertex->formula, formula_of(vertex->kind, parabola->line, parabola->quadratic), parabola->line};
  }
  if (std::optional<SlopePremise> slope = slope_premise(reading, lines, claims.points, *engine.notation)) {
    json::Value formula = json::Value::object();
    formula["kind"] = "slope";
    formula["lines"] = json::Value::array({json::Value(slope->a_line), json::Value(slope->b_line)});
    return Derived{slope->formula, std::move(formula), slope->b_line};
  }
  return std::nullopt;
}

// True when the derived premise judged the line.
Task<app::Result<bool>> judge_derived(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                      Claims& claims, std::size_t line, std::string reading, Derived derived) {
  Task<app::Result<std::optional<Weighed>>> weighing =
      against_formula(engine, derived.text, reading, line, lines[line].text);
  app::Result<std::optional<Weighed>> weighed = co_await weighing;
  if (!weighed) co_return std::unexpected(std::move(weighed.error()));
  // Neither the mark nor the claims have been touched yet, so the line can go on to the next way
  // of judging.
  if (!*weighed) co_return false;
  Weighed& found = **weighed;
  // The thread starts before the outcome is looked at, so later lines can follow from this one
  // even when it turns out wrong.
  claims.start(thread_at(found.concluded, line), line);
  Mark& mark = marks[line];
  mark.thread = line;
  mark.against = derived.source;
  mark.formula = std::move(derived.formula);
  if (found.reply.outcome == "established") {
    mark.verdict = Verdict::Ok;
    co_return true;
  }
  Task<app::Status> explaining =
      explain_wrong(engine, marks[line], std::move(found.premise), std::move(found.concluded),
                    std::move(found.reply.body), std::move(reading), "equivalent", false);
  co_await explaining;
  co_return true;
}

// The first line of working, against the problem and then its facts: true
// when that settled the line.
Task<bool> against_problem(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                           std::size_t line, const std::string& reading, const json::Value& item,
                           const Grounds& grounds) {
  Task<Reply> asking = engine.ask(*grounds.problem, reading);
  const Reply reply = co_await asking;
  bool established = reply.outcome == "established";
  // A fact that establishes the line outweighs even a refutation by the problem. A fact that
  // refutes it counts for nothing: the explanation further down uses the problem's own reply.
  if (!established && grounds.facts_in) {
    for (const json::Value& fact : grounds.facts) {
      Task<Reply> again = engine.ask(fact, reading);
      const Reply from_fact = co_await again;
      if (from_fact.outcome == "established") {
        established = true;
        break;
      }
    }
  }
  // Set whenever the facts are in, even if the line stays undecided.
  if (grounds.facts_in) marks[line].triangle = true;
  if (established) {
    marks[line].verdict = Verdict::Ok;
    marks[line].problem = true;
    co_return true;
  }
  // Any other answer leaves `problem` unset here, and judge_step goes on to mark the line as
  // given.
  if (reply.outcome != "refuted") co_return false;
  marks[line].problem = false;
  Task<app::Status> explaining =
      explain_wrong(engine, marks[line], *grounds.problem, std::move(item), std::move(reply.body), std::move(reading),
                    "equivalent", slips::written_with_formula(lines[line].text));
  co_await explaining;
  co_return true;
}

// The members of a line that writes equal expressions and nothing else
// ("4 + 7 = 11"); none for any other line.
std::optional<std::vector<std::string>> equal_members(std::string_view reading) {
  if (marking::reading::INEQUALITY().found(reading) || reading.find("\u2260") != std::string_view::npos ||
      reading.find("\u2227") != std::string_view::npos || reading.find("\u2228") != std::string_view::npos)
    return std::nullopt;
  std::vector<std::string> members;
  for (std::size_t from = 0;;) {
    const std::size_t equals = reading.find('=', from);
    // At the last member `equals` is npos, and substr then takes the rest of the text. "4 + 7 =
    // 11" gives "4 + 7" and "11".
    const std::string_view member = marking::trim(reading.substr(from, equals - from));
    // Two signs in a row, or one at either end, leave an empty member and rule the whole line out.
    if (member.empty()) return std::nullopt;
    members.emplace_back(member);
    if (equals == std::string_view::npos) break;
    from = equals + 1;
  }
  if (members.size() < 2) return std::nullopt;
  return members;
}

// A first line that writes the value of the expression the problem states as
// equal members, leaving the problem out ("4 + 7 = 11" under "-2^2 + 7"):
// every member must keep the problem's value, and the first that does not is
// explained against the member before it (the problem, for the first). True
// when that settled the line.
Task<app::Result<bool>> members_against_problem(Engine& engine, const std::vector<LineIn>& lines,
                                                std::vector<Mark>& marks, std::size_t line,
                                                const std::string& reading, const Grounds& grounds) {
  const std::optional<std::vector<std::string>> members = equal_members(reading);
  if (!members) co_return false;
  // Serves the explanation only, since each member is asked of the problem itself. Under "-2^2 +
  // 7" the line "-4 + 7 = 11" keeps the value 3 in its first member, so 11 is explained against
  // "-4 + 7".
  json::Value premise = *grounds.problem;
  for (const std::string& member : *members) {
    Task<app::Result<Given>> giving = engine.give(member);
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    // A member that gives no item, or an undecided answer below, leaves the mark untouched, even
    // when earlier members held.
    if (!given->item) co_return false;
    Task<Reply> asking = engine.ask(*grounds.problem, member);
    Reply reply = co_await asking;
    if (reply.outcome == "established") {
      premise = std::move(*given->item);
      continue;
    }
    if (reply.outcome != "refuted") co_return false;
    marks[line].problem = false;
    Task<app::Status> explaining =
        explain_wrong(engine, marks[line], std::move(premise), std::move(*given->item), std::move(reply.body),
                      member, "equivalent", slips::written_with_formula(lines[line].text));
    co_await explaining;
    co_return true;
  }
  marks[line].verdict = Verdict::Ok;
  marks[line].problem = true;
  co_return true;
}

}  // namespace

Task<app::Status> judge_step(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                             Claims& claims, std::size_t line, std::string reading, const Grounds& grounds) {
  const std::string& text = lines[line].text;
  const bool relation = holds_relation(reading);
  engine.answer = equation_among_inequalities(engine, lines, line, reading);
  const std::optional<std::size_t> joined = joined_thread(lines, claims.thread_of_line, line);
  const std::vector<std::size_t> candidates = candidates_of(engine, lines, claims, joined, relation);

  std::vector<std::string> codes;
  std::optional<std::size_t> differs;
  // A refutation from the joined or the first thread that the thread's
  // product did not take as one of its cases: if no later candidate takes the
  // line, it is a wrong step from that thread, not a new start.
  std::optional<std::pair<std::size_t, Reply>> refuted;
  for (const std::size_t chosen : candidates) {
    Task<Reply> asking = engine.ask(claims.threads[chosen].premise, reading);
    Reply reply = co_await asking;
    // No decision: the code, if there is one, is kept for the end and the next thread is asked.
    if (reply.outcome != "established" && reply.outcome != "refuted") {
      if (!reply.code.empty()) codes.push_back(reply.code);
      continue;
    }
    if (reply.outcome == "refuted") {
      const json::Value& values = at_ref(reply.body, {"witness", "values"});
      const std::size_t premise_line = claims.threads[chosen].against;
      // Units are looked for in the text of both lines, the premise's and this one. Together with
      // two or more witness values they turn the refutation into the code "needs_context", so this
      // thread does not make the line wrong.
      const bool measured = marking::reading::UNITS().found(text) ||
                            (premise_line < lines.size() && marking::reading::UNITS().found(lines[premise_line].text));
      if (values.is_array() && values.size() >= 2 && measured) {
        codes.emplace_back("needs_context");
        continue;
      }
      // A product's cases are tried whatever else was said of the line: a
      // case refutes the product it comes from, and only its cases tell.
      const bool product = claims.threads[chosen].product.has_value();
      if (product) {
        Task<app::Result<bool>> casing = product_cases(engine, lines, marks, claims, line, reading, chosen);
        app::Result<bool> cased = co_await casing;
        if (!cased) co_return std::unexpected(std::move(cased.error()));
        if (*cased) co_return app::Status{};
      }
      // Holds for the joined and the first thread too. With threads 2, 1, 0 asked in that order,
      // none joined and no codes yet, a refutation by 2 records "premise_unchecked" and those by 1
      // and 0 are then skipped, though either may still establish the line.
      if (passes_over(codes)) continue;
      // Only the joined thread or thread 0 can make the line wrong. A refutation by another thread
      // just records which line this one differs from.
      if (chosen != joined && chosen != 0) {
        codes.emplace_back("premise_unchecked");
        if (!differs) differs = premise_line;
        continue;
      }
      if (product) {
        if (!refuted) refuted.emplace(chosen, std::move(reply));
        continue;
      }
    }
    Task<app::Status> judging = judged_along(engine, lines, marks, claims, line, reading, chosen,
                                             std::move(reply.outcome), std::move(reply.body));
    app::Status judged = co_await judging;
    co_return judged;
  }
  // Used only once no candidate has established the line. Codes gathered after the refutation was
  // kept do not cancel it.
  if (refuted) {
    auto& [chosen, reply] = *refuted;
    Task<app::Status> judging =
        judged_along(engine, lines, marks, claims, line, reading, chosen, "refuted", std::move(reply.body));
    app::Status judged = co_await judging;
    co_return judged;
  }

  // A line written in other letters than its premise's.
  bool letter_changed = false;
  // Tried only when the first code collected was the scope one, and only against the first
  // candidate. An established answer does not make the line right: it merely selects the code
  // "letter_changed" further down.
  if (!codes.empty() && codes.front() == kScope && !candidates.empty()) {
    const Thread& first = claims.threads[candidates.front()];
    const std::string premise_reading = read(lines, first.against, engine);
    if (std::optional<std::string> rewritten = renamed(reading, premise_reading);
        rewritten && !written_alike(*rewritten, premise_reading)) {
      Task<Reply> asking = engine.ask(first.premise, std::move(*rewritten));
      const Reply reply = co_await asking;
      letter_changed = reply.outcome == "established";
    }
  }

  if (line_of_plane(reading, *engine.notation)) {
    // With problem_point set, judge_line gets no problem statement to work from.
    std::optional<json::Value> statement = grounds.problem_point ? std::nullopt : grounds.problem;
    Task<app::Result<bool>> drawing = judge_line(engine, lines, marks, reading, claims, line, std::move(statement));
    app::Result<bool> drawn = co_await drawing;
    if (!drawn) co_return std::unexpected(std::move(drawn.error()));
    if (*drawn) co_return app::Status{};
  }

  if (std::optional<Derived> derived = derived_premise(engine, lines, claims, reading, grounds)) {
    Task<app::Result<bool>> deriving = judge_derived(engine, lines, marks, claims, line, reading, std::move(*derived));
    app::Result<bool> settled = co_await deriving;
    if (!settled) co_return std::unexpected(std::move(settled.error()));
    if (*settled) co_return app::Status{};
  }

  // A start of its own.
  Task<app::Result<Given>> giving = engine.give(reading);
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  Mark& mark = marks[line];
  // Without an item no thread is started, and the code given here takes the place of those
  // collected above.
  if (!given->item) {
    mark.code = given->code;
    co_return app::Status{};
  }
  const json::Value item = *given->item;
  // The thread count is read before claims.start runs, so it is the index the new thread is to
  // have. product_cases later compares that index with the thread it is working on.
  Task<app::Result<std::optional<Product>>> putting = product_of(engine, reading, line, item, claims.threads.size());
  app::Result<std::optional<Product>> product = co_await putting;
  if (!product) co_return std::unexpected(std::move(product.error()));
  // Started before the codes are weighed: a line that ends up with a code and no verdict is still
  // a premise for later lines.
  claims.start(thread_at(item, line, std::move(*product)), line);
  marks[line].thread = line;

  std::optional<std::string> code;
  // A missing scope alone is no objection to a new start. "scope_required" followed by
  // "relation_unavailable" gives "relation_unavailable"; "scope_required" alone gives no code.
  for (const std::string& collected : codes) {
    if (collected != kScope) {
      code = collected;
      break;
    }
  }
  // Lines in grounds.stated get neither of these codes. "premise_unread" is for a line flagged as
  // joined for which joined_thread found nothing, and only if no thread left a code.
  if (!code && !grounds.stated.contains(line)) {
    if (letter_changed)
      code = "letter_changed";
    else if (codes.empty() && line > 0 && lines[line].joined && !joined)
      code = "premise_unread";
  }

  // Runs when just one of `relation` and problem_value is true. When both are true the members are
  // compared below; when both are false the first line is not checked against the problem at all.
  if (line == 0 && !code && grounds.problem && relation != grounds.problem_value) {
    Task<bool> checking = against_problem(engine, lines, marks, line, reading, item, grounds);
    if (co_await checking) co_return app::Status{};
  }
  if (line == 0 && !code && grounds.problem && relation && grounds.problem_value) {
    Task<app::Result<bool>> checking = members_against_problem(engine, lines, marks, line, reading, grounds);
    app::Result<bool> checked = co_await checking;
    if (!checked) co_return std::unexpected(std::move(checked.error()));
    if (*checked) co_return app::Status{};
  }

  // The verdict is not touched on this path; the code tells why the line was not judged.
  if (code) {
    marks[line].code = *code;
    if (*code == "premise_unchecked") marks[line].differs_from = differs;
    co_return app::Status{};
  }
  // No thread took the line and nothing was held against it, so it stands as a new premise.
  marks[line].verdict = Verdict::Given;
  co_return app::Status{};
}

}  // namespace lumaro::service::marker
