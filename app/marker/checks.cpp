/*
 * Works out both sides of the found equation at the check's value, then evaluates the written
 * chain member by member, comparing each value with the one before it. The mark starts blank and
 * gets its verdict only after the whole chain is evaluated, so a line stopped early carries a code
 * and none of the members already computed.
 */
#include "app/marker/checks.hpp"

#include <algorithm>

#include "app/marker/answers.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"

namespace lumaro::service::marker {
namespace {

// The scratch notebook holds at most this many active items.
constexpr std::size_t kMostItems = 100;

std::size_t room_in(const Engine& engine) {
  // A view without an items array counts as an empty notebook. With 97 items the room is 3; above
  // 100 it is 0, since the unsigned subtraction would wrap round to a huge number.
  const json::Value& items = at_ref(engine.view, {"mathDocument", "document", "items"});
  if (!items.is_array()) return kMostItems;
  return items.size() > kMostItems ? 0 : kMostItems - items.size();
}

// The first thread, in the order made, whose first line is a relation that
// holds the letter.
const Thread* checked(const std::vector<LineIn>& lines, const Claims& claims, const notation::Notation& row,
                      std::string_view letter) {
  for (const Thread& thread : claims.threads) {
    if (thread.id >= lines.size()) continue;
    const std::string& text = lines[thread.id].text;
    if (marking::reading::RELATION().found(marking::reading::reading_in(text, row)) &&
        marking::forms::holds_letter(text, letter))
      return &thread;
  }
  return nullptr;
}

}  // namespace

Task<app::Status> mark_check(Engine& engine, const std::vector<LineIn>& lines, const Claims& claims,
                             std::vector<Mark>& marks, std::size_t line, marking::forms::Check check) {
  Mark& mark = marks[line];
  mark = Mark::blank();
  const Thread* thread = checked(lines, claims, *engine.notation, check.symbol);
  if (!thread) {
    mark.code = "check_without_equation";
    co_return app::Status{};
  }
  // Every member of the chain is given to the notebook, so the room is measured before the first
  // goes in: with 97 items held, a chain of four stops here.
  if (check.chain.size() > room_in(engine)) {
    mark.code = "too_long";
    co_return app::Status{};
  }
  std::optional<json::Value> value = marking::forms::rational_of(check.value);
  if (!value) {
    mark.code = "interpretation_needed";
    co_return app::Status{};
  }
  const std::size_t against = thread->id;
  Task<json::Value> asking = engine.sides(thread->item, *value);
  const json::Value sides = co_await asking;
  if (at_ref(sides, {"left"}).is_null() || at_ref(sides, {"right"}).is_null()) {
    mark.code = "value_unavailable";
    co_return app::Status{};
  }
  mark.against = against;
  json::Value expected = at(sides, {"left"});
  std::vector<Member> members;
  for (const std::string& step : check.chain) {
    Task<app::Result<Given>> giving = engine.give(marking::reading::reading_in(step, *engine.notation));
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (!given->item) {
      mark.code = given->code;
      co_return app::Status{};
    }
    Task<json::Value> evaluating = engine.sides(*given->item, *value);
    const json::Value evaluated = co_await evaluating;
    json::Value found = at(evaluated, {"residual"});
    if (found.is_null()) {
      mark.code = "value_unavailable";
      co_return app::Status{};
    }
    const bool right = json::equal(found, expected);
    members.push_back(Member{step, found, expected, right});
    // The next member is held to the value just found, even a wrong one, so one slip is counted
    // once: for 2x + 1 = 7 at x = 3, members worth 7, 8, 8 come out right, wrong, right.
    expected = std::move(found);
  }
  const bool all_right = std::all_of(members.begin(), members.end(), [](const Member& m) { return m.right; });
  mark.verdict = all_right ? Verdict::Ok : Verdict::Wrong;
  // Correct arithmetic need not solve the equation: at x = 2 the chain 2·2 + 1 = 5 is Ok, but 5 is
  // not the right side 7.
  mark.solves = all_right && json::equal(members.back().value, at_ref(sides, {"right"}));
  mark.chain = std::move(members);
  co_return app::Status{};
}

}  // namespace lumaro::service::marker
