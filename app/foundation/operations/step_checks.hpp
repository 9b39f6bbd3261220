// The step checks that the operation runner hands work to but that live in
// other subsystems: finding a slip, naming a step, small-step chains, and the
// line-form checks that decide where plain calculation cannot.
//
// This table is the one place where they are wired in. An entry left empty
// answers as an operation that cannot be carried out here: the outcome stays
// "unavailable" with the diagnostic {"operation_unavailable", ...}; an empty
// line-form check answers "not decided".
//
// Every check receives the run's work counter, so that a cancelled run stops
// inside it too; a check that makes budgets of its own hands them the
// counter's cancel flag.
#pragma once

#include <functional>

#include "app/foundation/context.hpp"
#include "app/foundation/item.hpp"
#include "app/model/error.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/scalar/budget.hpp"
#include "core/compute/result.hpp"

namespace lumaro::foundation::operations::step_checks {

// find_slip: premise, context without assumptions, the premise's calculation,
// arguments, the operation result to fill, notation row, work counter.
using FindSlip = std::function<app::Status(const Item&, const Context&, const scalar::ScalarResult&,
                                           const json::Value&, json::Value&, const notation::Notation&,
                                           scalar::Budget&)>;
// name_step: premise, context without assumptions, arguments, operation result.
using NameStep =
    std::function<app::Status(const Item&, const Context&, const json::Value&, json::Value&, scalar::Budget&)>;
// small_steps: premise, its own context, arguments, operation result, row.
using SmallSteps = std::function<app::Status(const Item&, const Context&, const json::Value&, json::Value&,
                                             const notation::Notation&, scalar::Budget&)>;
// by_forms: true when it wrote an outcome, false when it did not decide.
using ByForms = std::function<app::Result<bool>(const Item&, const Context&, const json::Value&, json::Value&,
                                                const notation::Notation&, scalar::Budget&)>;
// find_slip_by_forms: as find_slip, without a calculation of the premise.
using FindSlipByForms = std::function<app::Status(const Item&, const Context&, const json::Value&, json::Value&,
                                                  const notation::Notation&, scalar::Budget&)>;

struct Checks {
  FindSlip find_slip;
  NameStep name_step;
  SmallSteps small_steps;
  ByForms by_forms;
  FindSlipByForms find_slip_by_forms;
};

// The wired checks. Empty entries answer as described above.
Checks wired();

app::Status find_slip(const Item& item, const Context& context, const scalar::ScalarResult& premise,
                      const json::Value& arguments, json::Value& result, const notation::Notation& row,
                      scalar::Budget& work);
app::Status name_step(const Item& item, const Context& context, const json::Value& arguments, json::Value& result,
                      scalar::Budget& work);
app::Status small_steps(const Item& item, const Context& context, const json::Value& arguments, json::Value& result,
                        const notation::Notation& row, scalar::Budget& work);
app::Result<bool> by_forms(const Item& item, const Context& context, const json::Value& arguments,
                           json::Value& result, const notation::Notation& row, scalar::Budget& work);
app::Status find_slip_by_forms(const Item& item, const Context& context, const json::Value& arguments,
                               json::Value& result, const notation::Notation& row, scalar::Budget& work);

// Replaces the wired checks for the life of the returned guard (tests that
// stand in for a check not built, or one that runs long).
class Override {
 public:
  explicit Override(Checks checks);
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;
  ~Override();

 private:
  Checks previous_;
};

}  // namespace lumaro::foundation::operations::step_checks
