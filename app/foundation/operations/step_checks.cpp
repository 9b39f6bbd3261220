/*
 * Routes each step check through one process-wide table of functions, filled on first use with
 * adapters to the real operations. Each public function takes a copy of the table under the lock,
 * then calls its entry without the lock, or gives a fixed answer when the entry is empty.
 * `Override` swaps the whole table and puts the former one back when it ends. The adapters also
 * fit the run's work counter to what each operation accepts: a cancel test, fresh counters, or
 * nothing.
 */
#include "app/foundation/operations/step_checks.hpp"

#include <mutex>
#include <utility>

#include "app/foundation/calculate.hpp"
#include "app/foundation/operations/operations.hpp"
#include "app/foundation/operations/find_slip.hpp"
#include "app/foundation/operations/steps.hpp"
#include "app/foundation/operations/forms.hpp"

namespace lumaro::foundation::operations::step_checks {
namespace {

// Whether the run whose counter answers to `flag` was cancelled.
std::function<bool()> cancelled_by(const scalar::Budget::Flag& flag) {
  // Without a flag the returned function is empty, so whoever receives it must test it before
  // calling.
  if (!flag) return {};
  // The flag is captured by value, so the test does not depend on the caller's reference staying
  // alive.
  return [flag] { return flag->load(); };
}

// The other subsystems' checks.
Checks built() {
  Checks checks;
  // The qualified name is essential: plain `by_forms` would name this namespace's own function,
  // which looks in the table again.
  checks.by_forms = [](auto&... a) -> app::Result<bool> { return operations::by_forms(a...); };
  checks.find_slip = [](const Item& item, const Context& context, const scalar::ScalarResult& premise,
                        const json::Value& arguments, json::Value& result, const notation::Notation& row,
                        scalar::Budget& work) {
    const scalar::Budget::Flag flag = work.cancel();
    // Each call of `counter` makes a new budget with its own count but the run's cancel flag, so
    // cancelling the run reaches all of them.
    return operations::find_slip(item, context, premise, arguments, result, row,
                                 {.calculate = calculate_with_budget,
                                  .same_meaning = same_meaning,
                                  .counter = [flag] { return scalar::Budget(flag); },
                                  .cancelled = cancelled_by(flag)});
  };
  checks.find_slip_by_forms = [](const Item& item, const Context& context, const json::Value& arguments,
                                 json::Value& result, const notation::Notation& row, scalar::Budget& work) {
    return operations::find_slip_by_forms(item, context, arguments, result, row, cancelled_by(work.cancel()));
  };
  // The operation takes no counter, so the run's one ends here; the same holds for `small_steps`
  // below.
  checks.name_step = [](const Item& item, const Context& context, const json::Value& arguments, json::Value& result,
                        scalar::Budget&) { return operations::name_step(item, context, arguments, result); };
  checks.small_steps = [](const Item& item, const Context& context, const json::Value& arguments,
                          json::Value& result, const notation::Notation& row, scalar::Budget&) {
    return operations::small_steps(item, context, arguments, result, row);
  };
  return checks;
}

std::mutex& table_lock() {
  static std::mutex lock;
  return lock;
}

// The caller must hold `table_lock`: the reference gives direct access to the shared table.
Checks& table() {
  static Checks checks = built();
  return checks;
}

void not_here(json::Value& result) {
  unavailable(result, "operation_unavailable", "This operation is not available in this version.");
}

}  // namespace

// Returns a copy so that the lock is released before a check runs. A long check then blocks
// nobody, and an `Override` made or ended meanwhile cannot destroy the function being run.
Checks wired() {
  std::scoped_lock hold(table_lock());
  return table();
}

Override::Override(Checks checks) {
  std::scoped_lock hold(table_lock());
  // Guards must end in reverse order. With A and then B, B keeps A's table and restores it; were A
  // to end first, B would later bring A's checks back.
  previous_ = std::exchange(table(), std::move(checks));
}

Override::~Override() {
  std::scoped_lock hold(table_lock());
  table() = std::move(previous_);
}

app::Status find_slip(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                      const json::Value& arguments, json::Value& result, const notation::Notation& row,
                      scalar::Budget& work) {
  const Checks checks = wired();
  // Calling an empty `std::function` throws, so the gap is turned into an ordinary answer first.
  if (!checks.find_slip) {
    not_here(result);
    return {};
  }
  return checks.find_slip(item, context, premise, arguments, result, row, work);
}

app::Status name_step(const Item& item, const Context& context, const json::Value& arguments, json::Value& result,
                      scalar::Budget& work) {
  const Checks checks = wired();
  if (!checks.name_step) {
    not_here(result);
    return {};
  }
  return checks.name_step(item, context, arguments, result, work);
}

app::Status small_steps(const Item& item, const Context& context, const json::Value& arguments, json::Value& result,
                        const notation::Notation& row, scalar::Budget& work) {
  const Checks checks = wired();
  if (!checks.small_steps) {
    not_here(result);
    return {};
  }
  return checks.small_steps(item, context, arguments, result, row, work);
}

app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work) {
  const Checks checks = wired();
  // False means "not decided", and the result is left untouched.
  if (!checks.by_forms) return false;
  return checks.by_forms(item, context, arguments, result, row, work);
}

app::Status find_slip_by_forms(const Item& item, const Context& context, const json::Value& arguments,
                               json::Value& result, const notation::Notation& row, scalar::Budget& work) {
  const Checks checks = wired();
  // Succeeds without writing, so the diagnostic of the failed calculation stands as the answer.
  if (!checks.find_slip_by_forms) return {};
  return checks.find_slip_by_forms(item, context, arguments, result, row, work);
}

}  // namespace lumaro::foundation::operations::step_checks
