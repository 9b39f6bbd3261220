/*
 * Answers operations on a written working, from naming its moves to proposing new steps and
 * exercises. book_work checks the operation and its arguments, answers the simple ones at once
 * through `plain`, and starts a coroutine for the others. Those take a proposal from the working
 * library and pass its lines to the marker through `verdicts`, so that a step the marker does not
 * confirm is withheld. A refusal is an ordinary answer with the key "refused", while bad arguments
 * and marker failures come back as errors.
 */
#include "app/marker/book.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/marker/answers.hpp"
#include "app/marker/run.hpp"
#include "core/working/attempt.hpp"
#include "core/working/book.hpp"
#include "core/working/like.hpp"
#include "core/working/lines.hpp"

namespace lumaro::service::book {
namespace {

namespace checker = working::book;
using marker::LineIn;

// How many seeds "like" tries before it answers "unchecked".
constexpr std::uint64_t kLikeSeeds = 12;
// The numbers "vary" puts in.
constexpr std::uint64_t kMostVaried = 999;

model::AppError no_operation() {
  return model::AppError("invalid_request",
                         "Name what to do with the working: annotate, broken, full, numbers, vary, like, offers, "
                         "attempt, next or weigh.");
}

// A whole number argument; absent, negative, fractional or not a number gives
// `otherwise`.
std::uint64_t whole_or(const json::Value& args, std::string_view key, std::uint64_t otherwise) {
  const json::Value& value = marker::at_ref(args, {key});
  // JSON numbers come in three kinds, so the same 3 may arrive as unsigned, signed or floating,
  // and each kind has its own branch.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    return signed_value < 0 ? otherwise : static_cast<std::uint64_t>(signed_value);
  }
  // 3.0 gives 3 and 2.5 gives `otherwise`. The negated test also turns away NaN, for which every
  // comparison is false, and the upper bound comes before the cast because converting a double
  // outside the target's range is undefined.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // 2^64 and above cannot be a position or a seed.
    if (!(number >= 0) || number >= 18446744073709551616.0 || std::floor(number) != number) return otherwise;
    return static_cast<std::uint64_t>(number);
  }
  return otherwise;
}

json::Value answer(std::string_view key, json::Value value) {
  json::Value out = json::Value::object();
  out[std::string(key)] = std::move(value);
  return out;
}

std::vector<std::string> texts_of_lines(const std::vector<checker::Shown>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const checker::Shown& shown : lines) texts.push_back(shown.text);
  return texts;
}

// The literals of a line, each with the member it stands in and whether it
// multiplies what follows it.
json::Value numbers(std::string_view line) {
  // Without "=" the search gives npos, which is cut down to the line's length, so every literal
  // then counts as left.
  const std::size_t equals = std::min(line.find('='), line.size());
  json::Value out = json::Value::array();
  const std::vector<checker::NumberLiteral> literals = checker::literals(line);
  for (std::size_t i = 0; i < literals.size(); ++i) {
    const checker::NumberLiteral& literal = literals[i];
    // Only the character directly after the literal counts. In "2x + 3 = 7" the 2 is left and
    // multiplies x, the 3 is left and the 7 right, both standing alone; in "2 x" the space makes
    // `of_x` false.
    const char after = literal.end < line.size() ? line[literal.end] : '\0';
    const bool letter = (after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z');
    json::Value entry = json::Value::object();
    entry["at"] = i;
    entry["value"] = literal.text;
    entry["side"] = literal.start < equals ? "left" : "right";
    entry["of_x"] = letter || after == '(';
    out.push_back(std::move(entry));
  }
  return out;
}

// The proposal is marked as the second line below the given one, so its verdict is at index 1. The
// caller gets null both when there is no next step and when the marker does not confirm it.
Task<Answer> next(std::shared_ptr<AppService> service, std::string line) {
  std::optional<checker::Shown> proposed = checker::next_step(line);
  if (!proposed) co_return answer("next", json::Value());
  Task<app::Result<std::vector<std::string>>> marking = verdicts(std::move(service), {line, proposed->text});
  app::Result<std::vector<std::string>> marked = co_await marking;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  const bool confirmed = marked->size() >= 2 && (*marked)[1] == "ok";
  co_return answer("next", confirmed ? checker::to_json(*proposed) : json::Value());
}

Task<Answer> full(std::shared_ptr<AppService> service, std::vector<std::string> lines) {
  checker::Answer<std::vector<checker::Step>> steps = checker::full(lines);
  if (!steps) co_return refused(checker::refused_text(steps.error()));
  std::vector<std::string> texts;
  // The texts are copied because the steps themselves are needed again once the verdicts are in.
  for (const checker::Step& step : *steps) texts.push_back(step.text);
  Task<app::Result<std::vector<std::string>>> marking = verdicts(std::move(service), std::move(texts));
  app::Result<std::vector<std::string>> marked = co_await marking;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  // Kept: the given line, the lines the learner wrote, and the book's lines
  // the marker confirms.
  json::Value kept = json::Value::array();
  for (std::size_t i = 0; i < steps->size() && i < marked->size(); ++i) {
    const checker::Step& step = (*steps)[i];
    // Steps and verdicts match by index, and the loop stops at the shorter list. An unconfirmed
    // book line is dropped alone; the lines after it are still considered, and a learner's line
    // stays whatever its verdict.
    if (i == 0 || step.authors || (*marked)[i] == "ok") kept.push_back(checker::to_json(step));
  }
  co_return answer("steps", std::move(kept));
}

// Shows the result of a move the learner chose, right or wrong, but only when the marker agrees
// with the library's opinion of it.
Task<Answer> attempt(std::shared_ptr<AppService> service, std::vector<std::string> lines, std::uint64_t at,
                     std::string move) {
  checker::Answer<checker::Attempt> tried = checker::attempt(lines, at, move);
  if (!tried) co_return refused(checker::refused_text(tried.error()));
  Task<app::Result<std::vector<std::string>>> marking = verdicts(std::move(service), texts_of_lines(tried->lines));
  app::Result<std::vector<std::string>> marked = co_await marking;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  bool confirmed = false;
  if (tried->right) {
    // The given first line is skipped, and every line after it must be "ok". The std::min keeps
    // the start within the list when no verdicts came back.
    confirmed = std::all_of(marked->begin() + std::min<std::size_t>(1, marked->size()), marked->end(),
                            [](const std::string& verdict) { return verdict == "ok"; });
  } else {
    // A mistaken move is shown as one only if the marker also calls its line wrong, so a valid
    // step is not presented as an error.
    confirmed = marked->size() >= 2 && (*marked)[1] == "wrong";
  }
  if (!confirmed) co_return refused("unchecked");
  json::Value said = json::Value::array();
  for (const std::string& verdict : *marked) said.push_back(verdict);
  json::Value out = answer("attempt", checker::to_json(*tried));
  out["verdicts"] = std::move(said);
  co_return out;
}

Task<Answer> vary(std::shared_ptr<AppService> service, std::vector<std::string> lines, std::uint64_t at,
                  std::uint64_t value) {
  // Values from 1 to 999 are accepted. Zero is also what whole_or supplies for a missing or
  // malformed value, so those are refused here too.
  if (value == 0 || value > kMostVaried) co_return refused("no-number");
  checker::Answer<checker::Worked> varied = checker::vary(lines, at, value);
  if (!varied) {
    // This one refusal carries the changed first line along, so the caller can show which equation
    // has no single solution. The others give the reason alone.
    if (varied.error() != checker::Refused::NoSingleSolution) co_return refused(checker::refused_text(varied.error()));
    json::Value out = refused(checker::refused_text(varied.error()));
    std::optional<std::string> line;
    if (!lines.empty()) line = checker::with_number(lines.front(), at, value);
    // The text is empty when there were no lines or the number could not be replaced.
    out["line"] = line.value_or("");
    co_return out;
  }
  Task<app::Result<bool>> checking = worked_checked(std::move(service), *varied);
  app::Result<bool> checked = co_await checking;
  if (!checked) co_return std::unexpected(std::move(checked.error()));
  if (!*checked) co_return refused("unchecked");
  co_return answer("worked", checker::to_json(*varied));
}

Task<Answer> like(std::shared_ptr<AppService> service, std::vector<std::string> lines, std::uint64_t seed) {
  // The candidates are confirmed one after another: each takes a marker run.
  for (std::uint64_t tried = 0; tried < kLikeSeeds; ++tried) {
    // With seed 5 the tries run from 5 to 16. The sum is unsigned, so a seed near the top of the
    // range wraps around to 0 instead of overflowing.
    const std::uint64_t s = seed + tried;
    checker::Answer<checker::Worked> found = checker::like(lines, s);
    // A refusal by the library ends the search at once; only a candidate the marker does not
    // confirm leads to the next seed.
    if (!found) co_return refused(checker::refused_text(found.error()));
    // The service pointer is copied and not moved, since later rounds need it again.
    Task<app::Result<bool>> checking = worked_checked(service, *found);
    app::Result<bool> checked = co_await checking;
    if (!checked) co_return std::unexpected(std::move(checked.error()));
    if (!*checked) continue;
    json::Value out = answer("worked", checker::to_json(*found));
    // The seed returned is the one that succeeded, which may be larger than the one asked for.
    out["seed"] = s;
    co_return out;
  }
  co_return refused("unchecked");
}

// The operations that need no marker answer at once.
Answer plain(std::string_view op, const json::Value& args) {
  // book_work lets only five names through to this function, so whatever passes all the tests
  // below is "numbers".
  if (op == "annotate") {
    const std::vector<std::string> lines = LUMARO_TRY(texts_of(args, "lines"));
    return answer("moves", checker::to_json(checker::annotate(lines)));
  }
  if (op == "offers") {
    const std::string line = LUMARO_TRY(text_of(args, "line"));
    return answer("offers", checker::to_json(checker::offers(line)));
  }
  if (op == "broken") {
    const std::string above = LUMARO_TRY(text_of(args, "above"));
    const std::string below = LUMARO_TRY(text_of(args, "below"));
    // Null means that no break was found between the two lines.
    const std::optional<checker::Broken> broken = checker::broken(above, below);
    return answer("broken", broken ? checker::to_json(*broken) : json::Value());
  }
  if (op == "weigh") {
    const std::vector<std::string> lines = LUMARO_TRY(texts_of(args, "lines"));
    const std::string first = LUMARO_TRY(text_of(args, "first"));
    const auto weighed = checker::weigh(first, lines);
    // On failure the answer has a null "lines" and no "x"; on success it has both.
    if (!weighed) return answer("lines", json::Value());
    json::Value out = answer("x", weighed->first);
    out["lines"] = checker::to_json(weighed->second);
    return out;
  }
  // "numbers"
  const std::string line = LUMARO_TRY(text_of(args, "line"));
  return answer("numbers", numbers(line));
}

}  // namespace

// A missing key reads as null and so gives the same error as a value of another type. Empty text
// is accepted.
app::Result<std::string> text_of(const json::Value& args, std::string_view key) {
  const json::Value& value = marker::at_ref(args, {key});
  if (!value.is_string()) return std::unexpected(model::AppError("invalid_request", "Supply the line."));
  return value.get<std::string>();
}

// One element that is not text refuses the whole list, while an empty array passes as an empty
// list.
app::Result<std::vector<std::string>> texts_of(const json::Value& args, std::string_view key) {
  const json::Value& value = marker::at_ref(args, {key});
  if (!value.is_array())
    return std::unexpected(model::AppError("invalid_request", "Supply the lines of the working."));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const json::Value& line : value) {
    if (!line.is_string()) return std::unexpected(model::AppError("invalid_request", "Each line is a text."));
    texts.push_back(line.get<std::string>());
  }
  return texts;
}

json::Value refused(std::string_view reason) { return answer("refused", std::string(reason)); }

// Marks the lines as a single exercise and returns the verdict names in line order. Callers
// compare these names as text, so renaming "ok" or "wrong" in the marker's table would break their
// tests.
Task<app::Result<std::vector<std::string>>> verdicts(std::shared_ptr<AppService> service,
                                                     std::vector<std::string> lines) {
  std::vector<LineIn> exercise;
  exercise.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    LineIn in;
    in.text = std::move(lines[i]);
    // Every line but the first is joined to the one before it, so the marker judges them as one
    // continuous working.
    in.joined = i > 0;
    exercise.push_back(std::move(in));
  }
  std::vector<std::vector<LineIn>> exercises;
  exercises.push_back(std::move(exercise));
  // The notation is fixed to Portuguese here, whatever the caller's lines look like.
  Task<app::Result<std::vector<marker::Marked>>> marking =
      marker::mark_exercises(std::move(service), std::move(exercises), &notation::Notation::portuguese());
  app::Result<std::vector<marker::Marked>> marked = co_await marking;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  std::vector<std::string> said;
  // An exercise list that comes back empty gives no verdicts, which is why callers test the size
  // before they index.
  if (marked->empty()) co_return said;
  // The verdict's numeric value is the index into the name table, so the two must keep the same
  // order.
  for (const marker::Mark& mark : marked->front().lines)
    said.emplace_back(marker::json_names(mark.verdict)[static_cast<std::size_t>(mark.verdict)]);
  co_return said;
}

Task<app::Result<bool>> worked_checked(std::shared_ptr<AppService> service, working::book::Worked worked) {
  // A working of one line has no step to confirm, so it passes without a marker run.
  if (worked.lines.size() < 2) co_return true;
  Task<app::Result<std::vector<std::string>>> marking = verdicts(std::move(service), texts_of_lines(worked.lines));
  app::Result<std::vector<std::string>> marked = co_await marking;
  if (!marked) co_return std::unexpected(std::move(marked.error()));
  // The first line is the exercise as given and its verdict is ignored; a single later line that
  // is not "ok" fails the whole working.
  for (std::size_t i = 1; i < marked->size(); ++i)
    if ((*marked)[i] != "ok") co_return false;
  co_return true;
}

Task<Answer> book_work(AppService& service, std::string, json::Value args) {
  const json::Value& op_value = marker::at_ref(args, {"op"});
  if (!op_value.is_string()) co_return std::unexpected(no_operation());
  const std::string op = op_value.get<std::string>();
  if (op == "annotate" || op == "offers" || op == "broken" || op == "weigh" || op == "numbers")
    co_return plain(op, args);
  // The shared pointer keeps the service alive while the coroutines wait. The service must already
  // be owned by a shared_ptr, or shared_from_this throws.
  std::shared_ptr<AppService> shared = service.shared_from_this();
  if (op == "next") {
    app::Result<std::string> line = text_of(args, "line");
    if (!line) co_return std::unexpected(std::move(line.error()));
    Task<Answer> working = next(std::move(shared), std::move(*line));
    Answer answered = co_await working;
    co_return answered;
  }
  // The name is tested before the lines are read, so an unknown operation gets the message that
  // lists the operations and not a complaint about its lines.
  if (op != "full" && op != "attempt" && op != "vary" && op != "like") co_return std::unexpected(no_operation());
  app::Result<std::vector<std::string>> lines = texts_of(args, "lines");
  if (!lines) co_return std::unexpected(std::move(lines.error()));
  if (op == "full") {
    Task<Answer> working = full(std::move(shared), std::move(*lines));
    Answer answered = co_await working;
    co_return answered;
  }
  if (op == "attempt") {
    const std::uint64_t at = whole_or(args, "at", 0);
    app::Result<std::string> move = text_of(args, "move");
    if (!move) co_return std::unexpected(std::move(move.error()));
    Task<Answer> working = attempt(std::move(shared), std::move(*lines), at, std::move(*move));
    Answer answered = co_await working;
    co_return answered;
  }
  if (op == "vary") {
    // A missing `at` means position 0, but a missing `value` becomes 0, which `vary` refuses.
    Task<Answer> working =
        vary(std::move(shared), std::move(*lines), whole_or(args, "at", 0), whole_or(args, "value", 0));
    Answer answered = co_await working;
    co_return answered;
  }
  // Only "like" is left at this point; without a seed it starts from 1.
  Task<Answer> working = like(std::move(shared), std::move(*lines), whole_or(args, "seed", 1));
  Answer answered = co_await working;
  co_return answered;
}

}  // namespace lumaro::service::book
