// Keeping counting items connected: rebinding to a shared group's current
// version after an edit, and copying one exact value out of another item's
// operation result.
#include <algorithm>
#include <utility>

#include "app/foundation/counting/common.hpp"
#include "app/foundation/counting/review.hpp"
#include "app/foundation/topic/recalculate.hpp"
#include "app/foundation/topic/topic.hpp"
#include "app/foundation/topic_follow.hpp"
#include "app/foundation/versions.hpp"
#include "core/counting/inputs.hpp"
#include "core/json/members.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::foundation::counting {
namespace {

namespace engine = ::lumaro::counting;
using json::member;
using model::AppError;

}  // namespace

// The shared follower does the work; this topic supplies its item test, its context lookup, the
// list in change that holds counting contexts, and the message for a group that is gone.
app::Status propagate(const Snapshot& before, Prepared& change) {
  return topic::follow_groups<CountingContext>(before, change, &is_counting, &counting::context, change.counting,
                                               "The counting's shared group was removed. Review its bindings.");
}

app::Result<std::string> copy_value(const Snapshot& snapshot, const json::Value& source) {
  const json::Value picked = LUMARO_TRY(topic::copied_result(snapshot, source));
  // A result given as text goes straight to canonical. Anything else must read as a Rational, so
  // 1/2 is refused by the integer test while 6 passes on its numerator "6". Whatever else the
  // engine refuses in a literal comes back from canonical as its error.
  if (picked.is_string()) return canonical(picked.get_ref<const std::string&>());
  json::Result<Rational> exact = json::from_value<Rational>(picked);
  if (!exact) return std::unexpected(topic::invalid_data());
  if (!exact->is_integer()) return refused("Choose an exact nonnegative integer.");
  return canonical(exact->numerator());
}

}  // namespace lumaro::foundation::counting
