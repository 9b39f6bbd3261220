/*
 * Turns the engine's answer about one line into that line's mark and moves the thread on for the
 * next line. A refuted line is first retried against the thread's alternative premise, then as a
 * line that puts in values; only the outcome left after that is recorded as a working step. The
 * recorded conclusion becomes the next premise, whether the line was right or wrong. The helpers
 * fill in what the page shows: witness, slip, steps, rule and worth. Calls must follow the order
 * of the lines, because each one reads the thread the previous one left.
 */
#include "app/marker/judge.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/marker/answers.hpp"
#include "app/marker/plane.hpp"
#include "app/marker/values.hpp"
#include "core/budget/budget.hpp"
#include "core/interpret/interpret.hpp"
#include "core/lines/lines.hpp"
#include "core/numbers/rational.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

constexpr std::string_view kOr = "\u2228";

bool holds_or(std::string_view text) { return text.find(kOr) != std::string_view::npos; }

// The exact values a written line gives its letter as alternatives, each
// "letter = ..." (with one "±", or joined by "∨"), in the order written; none
// when the line is no such list or a value is not a rational number.
std::optional<std::vector<Rational>> values_given(std::string_view written, std::string_view letter,
                                                  const notation::Notation& row) {
  std::string bare;
  for (const char c : written)
    if (c != ' ') bare += c;
  const std::string head = std::string(letter) + "=";
  // An empty letter would make the head a bare "=", so it is turned away before the prefix test.
  if (letter.empty() || !bare.starts_with(head)) return std::nullopt;
  std::vector<std::string> pieces;
  constexpr std::string_view kPlusMinus = "\u00B1";
  if (const std::size_t at = bare.find(kPlusMinus); at != std::string::npos) {
    if (bare.find(kPlusMinus, at + kPlusMinus.size()) != std::string::npos) return std::nullopt;
    // The text on both sides of the sign is kept, so "x=2±1" becomes "x=2+1" and "x=2−1", worth 3
    // and 1. A second "±" has already been refused.
    for (const std::string_view sign : {"+", "\u2212"})
      pieces.push_back(bare.substr(0, at) + std::string(sign) + bare.substr(at + kPlusMinus.size()));
  } else {
    for (std::size_t from = 0;;) {
      const std::size_t to = bare.find(kOr, from);
      pieces.push_back(bare.substr(from, to == std::string::npos ? std::string::npos : to - from));
      if (to == std::string::npos) break;
      from = to + kOr.size();
    }
  }
  // A single value such as "x=2" is no list of alternatives.
  if (pieces.size() < 2) return std::nullopt;
  std::vector<Rational> values;
  for (const std::string& piece : pieces) {
    // Each alternative must repeat the letter: "x=2∨x=3" is taken, "x=2∨3" is not. One piece that
    // fails here or below discards the whole list, so a caller never gets part of it.
    if (!piece.starts_with(head)) return std::nullopt;
    const core::Result<scalar::Interpretation> read =
        scalar::interpret(marking::reading::reading_in(piece.substr(head.size()), row), "s");
    if (!read) return std::nullopt;
    const auto* expression = std::get_if<scalar::ScalarItem::Expression>(&read->item);
    if (expression == nullptr) return std::nullopt;
    algebra::Budget budget = algebra::Budget::default_();
    const core::Result<std::optional<Rational>> value = algebra::lines::worth(expression->value, {}, budget);
    if (!value || !*value) return std::nullopt;
    values.push_back(**value);
  }
  return values;
}

// A line of alternatives is read as one product equation, whose two sides at
// the tried value are in no term the learner wrote: there the line is weighed
// as the learner wrote it, the letter's value against each value it is given.
void alternatives_at(Sides& here, const Witness& witness, std::string_view written, const notation::Notation& row) {
  if (!present(witness.value)) return;
  const std::optional<std::vector<Rational>> values = values_given(written, witness.symbol, row);
  if (!values) return;
  // The old relations are dropped only once every value has been read; on the early returns above,
  // the sides stay as the engine gave them.
  here.relations.clear();
  for (const Rational& value : *values) {
    json::Value right = value.json_value();
    // Compared before `right` is moved into the relation. With −3 tried against "x=3∨x=−2", the
    // relations are −3 = 3 and −3 = −2, both false and joined by "or".
    const bool holds = right == witness.value;
    here.relations.push_back(Related{.left = witness.value, .right = std::move(right), .operator_ = "eq", .holds = holds});
  }
  here.joiner = "or";
}

// The chain of links of a case description, counted as failed but for one.
void count_failed(json::Value& chain) {
  const json::Value& links = at_ref(chain, {"links"});
  // Three links count as two failed; the empty check keeps the unsigned subtraction from wrapping
  // around.
  chain["failed"] = links.is_array() && !links.empty() ? links.size() - 1 : 0;
}

// What a wrong line shows: the value that tells it from its premise, the slip
// that explains it with the right step that slip names, and what it is worth.
Task<bool> explain_wrong(Engine& engine, const std::vector<LineIn>& lines, Mark& mark, json::Value premise,
                         std::size_t against, json::Value concluded, std::string conclusion, json::Value answer,
                         std::optional<json::Value> slip, std::string written) {
  Task<Witness> telling = engine.witness(premise, concluded, at(answer, {"witness"}));
  Witness witness = co_await telling;
  mark.witness = std::move(witness);
  mark.slip = slip.value_or(json::Value());
  const json::Value& right = at_ref(mark.slip, {"right"});
  // A slip without a "right" text, or of kind "excluded-kept", leaves the mark's steps untouched.
  if (right.is_string() && text_at(mark.slip, {"kind"}) != "excluded-kept") {
    const std::string corrected = right.get<std::string>();
    if (holds_or(corrected)) {
      // A corrected line with "∨" is explained by splitting the premise's written line into cases,
      // and the chain is shown only if the engine trusts it.
      std::optional<json::Value> chain = cases_of(
          marking::reading::reading_in(lines[against].text, *engine.notation), corrected, *engine.notation);
      if (chain) {
        count_failed(*chain);
        Task<std::optional<json::Value>> trusting = engine.trusted(premise, std::move(*chain));
        std::optional<json::Value> trusted = co_await trusting;
        mark.steps = trusted.value_or(json::Value());
      } else {
        mark.steps = json::Value();
      }
    } else {
      // The steps lead from the premise to the corrected line, not to the learner's, whose
      // conclusion is passed along as the student's line. The corrected text is read in Portuguese
      // notation whatever notation the engine uses.
      Task<std::optional<json::Value>> stepping = engine.steps(
          premise, marking::reading::reading_in(corrected, notation::Notation::portuguese()), conclusion);
      std::optional<json::Value> chain = co_await stepping;
      mark.steps = chain.value_or(json::Value());
    }
  }
  // A conclusion containing a relation is summed up by its solution set, any other by its expanded
  // form.
  const bool relation = marking::reading::RELATION().found(conclusion);
  Task<std::optional<json::Value>> weighing = engine.worth(std::move(concluded), relation);
  std::optional<json::Value> worth = co_await weighing;
  mark.worth = worth.value_or(json::Value());
  // This needs the witness set above, and takes the line as written because the alternatives must
  // appear in the learner's own terms.
  if (mark.witness) alternatives_at(mark.witness->here, *mark.witness, written, *engine.notation);
  co_return true;
}

// What a right line shows: the cases it splits into, or the name of its rule
// and the small steps that lead to it.
Task<bool> explain_right(Engine& engine, const std::vector<LineIn>& lines, Mark& mark, json::Value premise,
                         std::size_t against, std::string conclusion, std::string text) {
  if (holds_or(text)) {
    std::optional<json::Value> chain =
        cases_of(marking::reading::reading_in(lines[against].text, *engine.notation), text, *engine.notation);
    // Without a case description the line is still right; it just shows no steps, and no rule name
    // is asked for.
    if (!chain) co_return true;
    Task<std::optional<json::Value>> trusting = engine.trusted(std::move(premise), std::move(*chain));
    std::optional<json::Value> trusted = co_await trusting;
    mark.steps = trusted.value_or(json::Value());
    co_return true;
  }
  // The premise is copied here because the request for steps below still needs it.
  Task<json::Value> naming = engine.run(premise, "name_step", json::Value{{"conclusion", conclusion}});
  const json::Value named = co_await naming;
  const json::Value& rule = at_ref(named, {"result"});
  mark.rule = rule.is_string() ? std::optional<std::string>(rule.get<std::string>()) : std::nullopt;
  Task<std::optional<json::Value>> stepping = engine.steps(std::move(premise), std::move(conclusion));
  std::optional<json::Value> chain = co_await stepping;
  mark.steps = chain.value_or(json::Value());
  co_return true;
}

}  // namespace

// `line` must index both `lines` and `marks`. A failure can leave the mark partly filled, but the
// thread is not yet changed at any point where one is returned.
Task<app::Status> judge(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                        std::string conclusion, std::size_t line, std::string outcome, json::Value answer,
                        Thread& thread) {
  Mark& mark = marks[line];
  const std::string& text = lines[line].text;
  json::Value premise = thread.premise;
  std::size_t against = thread.against;
  const bool has_alternative = thread.alternative_line != thread.against;

  // Back to the sound line: the learner may have gone back above a wrong step.
  if (outcome == "refuted" && has_alternative) {
    Task<Reply> asking = engine.ask(thread.alternative, conclusion);
    const Reply returned = co_await asking;
    if (returned.outcome == "established") {
      premise = thread.alternative;
      against = thread.alternative_line;
      // Changing the outcome also skips the value reading below, and the original refutation in
      // `answer` is then not used.
      outcome = "established";
      mark.returns = true;
    }
  }

  if (outcome == "refuted") {
    Task<app::Result<PutInAsked>> reading = put_in_asked(engine, lines, conclusion, line, against, premise);
    app::Result<PutInAsked> asked = co_await reading;
    if (!asked) co_return std::unexpected(std::move(asked.error()));
    if (auto* values = std::get_if<ValueLine>(&*asked)) {
      // A value line is a new start: it gets no verdict here.
      mark.code = values->kind;
      mark.put_in = std::move(values->put_in);
      Task<app::Result<Given>> giving = engine.give(conclusion);
      app::Result<Given> given = co_await giving;
      if (!given) co_return std::unexpected(std::move(given.error()));
      if (given->item) {
        // Copied first and moved second, so both references name the same item. With both line
        // numbers equal as well, the next line has no alternative to go back to. If the notebook
        // took no item, the old premises stay.
        thread.premise = *given->item;
        thread.alternative = std::move(*given->item);
        thread.against = line;
        thread.alternative_line = line;
      }
      thread.judged = false;
      co_return app::Status{};
    }
    if (auto* again = std::get_if<AskedAgain>(&*asked)) {
      // The repeated question replaces premise, outcome and answer together, so the step recorded
      // below matches what was last asked. The outcome may now be "established", while `against`
      // keeps its line.
      premise = std::move(again->premise);
      outcome = std::move(again->outcome);
      answer = std::move(again->answer);
      mark.put_in = std::move(again->put_in);
    }
  }

  const bool has_put_in = mark.put_in.has_value();
  // Recording waits until the outcome is final, because a notebook check that disagrees with it
  // ends the marking with an error instead of a verdict.
  Task<app::Result<json::Value>> recording = record(engine, premise, conclusion, "equivalent", outcome, line, text);
  app::Result<json::Value> concluded = co_await recording;
  if (!concluded) co_return std::unexpected(std::move(concluded.error()));
  mark.against = against;
  mark.thread = thread.id;

  std::optional<json::Value> slip;
  bool kept = false;
  if (outcome == "refuted") {
    Task<std::optional<json::Value>> naming = engine.slip(premise, conclusion, slips::written_with_formula(text));
    slip = co_await naming;
    // Where only positive values count, dropping the negative root is right.
    kept = engine.positive_only && slip && positive_root_kept(*slip);
  }

  if (outcome == "refuted" && !kept) {
    mark.verdict = Verdict::Wrong;
    Task<bool> explaining = explain_wrong(engine, lines, mark, premise, against, *concluded, conclusion,
                                          std::move(answer), std::move(slip), text);
    (void)co_await explaining;
    // The alternative is left alone, so the next line can still be checked against the last sound
    // one. The conclusion was copied into the explanation above because it is needed here.
    thread.premise = std::move(*concluded);
    thread.against = line;
    thread.judged = true;
    co_return app::Status{};
  }

  mark.verdict = Verdict::Ok;
  // A line kept for its positive root or judged through put-in values gets its verdict without a
  // rule name or small steps.
  if (!kept && !has_put_in) {
    Task<bool> explaining = explain_right(engine, lines, mark, premise, against, conclusion, text);
    (void)co_await explaining;
  }
  thread.premise = *concluded;
  thread.against = line;
  if (!mark.returns && has_alternative) {
    mark.carried = true;
  } else {
    thread.alternative = std::move(*concluded);
    thread.alternative_line = line;
  }
  thread.judged = true;
  co_return app::Status{};
}

}  // namespace lumaro::service::marker
