// A claim runs its analysis as a second calculation on the same budget; the
// quantity is found by a JSON Pointer and compared exactly as a fraction.
#include "core/data/operations/claims.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "core/data/model/number.hpp"
#include "core/data/operations/arguments.hpp"
#include "core/data/operations/calculate.hpp"
#include "core/data/operations/common.hpp"
#include "core/data/operations/filter.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::data::operations {
namespace {

// Tests a proposed number against one quantity of a freshly calculated analysis. check_claim runs
// the analysis through calculate, follows the path with resolve_pointer, turns what it finds into
// a Number and lets holds compare the two. The claimable names leave out the claim check itself,
// so a claim cannot start another claim and the recursion into calculate stays one level deep. A
// claim that proves false is a normal result, "refuted"; refusals are for claims that cannot be
// tested.
constexpr std::array<std::string_view, 7> kClaimable = {"data_pairs",     "data_quality",       "data_summary",
                                                        "data_frequency", "data_histogram",     "data_group_summary",
                                                        "data_model_comparison"};
constexpr std::array<std::string_view, 6> kRelations = {"eq", "ne", "lt", "le", "gt", "ge"};

bool one_of(std::string_view name, std::span<const std::string_view> names) {
  for (const std::string_view known : names)
    if (name == known) return true;
  return false;
}

// A pointer token with "~1" and "~0" replaced; nothing for another "~" escape.
std::optional<std::string> unescape(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '~') {
      out.push_back(token[i]);
      continue;
    }
    // A "~" at the very end has no digit after it and is refused too; testing the length first
    // keeps the read of the next character in range.
    if (i + 1 == token.size() || (token[i + 1] != '0' && token[i + 1] != '1')) return std::nullopt;
    // One pass from left to right decodes each escape once: "~01" gives "~1", not "/".
    out.push_back(token[i + 1] == '1' ? '/' : '~');
    ++i;
  }
  return out;
}

// An array position: "0", or digits without a leading zero.
std::optional<std::size_t> position(std::string_view token) {
  // Nineteen digits reach at most 10^19 - 1, which is below 2^64, so the sum below cannot wrap in
  // a 64-bit size.
  if (token.empty() || token.size() > 19 || (token.size() > 1 && token.front() == '0')) return std::nullopt;
  std::size_t index = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  return index;
}

// The claimed quantity: a JSON integer within 64 signed bits, or a Number in
// one of its JSON forms.
std::optional<Number> quantity(const json::Value& value) {
  // Counts in results are plain JSON integers, so they are handled apart from the forms that
  // Number reads.
  if (value.is_number_integer()) {
    const std::optional<std::int64_t> whole = json::int64_of(&value);
    if (!whole) return std::nullopt;
    return Number::int_(*whole);
  }
  auto number = json::from_value<Number>(value);
  if (!number) return std::nullopt;
  return std::move(*number);
}

// Builds the six relations from == and < alone; "le", for instance, is "proposed is not less than
// actual". Any other name falls through to equality, so the caller must check the relation first.
bool holds(std::string_view relation, const Number& actual, const Number& proposed) {
  if (relation == "ne") return !(actual == proposed);
  if (relation == "lt") return actual < proposed;
  if (relation == "le") return !(proposed < actual);
  if (relation == "gt") return proposed < actual;
  if (relation == "ge") return !(actual < proposed);
  return actual == proposed;
}

}  // namespace

// Walks down one token at a time and returns a pointer into the document, which must outlive it.
// In a quality result, "/columns/0/valid" goes to the member columns, its element 0 and that
// element's valid. A token that meets a number, string or other scalar names nothing.
const json::Value* resolve_pointer(const json::Value& document, std::string_view pointer) {
  const json::Value* at = &document;
  if (pointer.empty()) return at;
  if (pointer.front() != '/') return nullptr;
  std::string_view rest = pointer.substr(1);
  while (true) {
    const std::size_t slash = rest.find('/');
    // Without a further slash the length is npos and substr takes all that is left; "/a/"
    // therefore ends with an empty token, which can name a member with an empty key but no array
    // position.
    const std::string_view raw = rest.substr(0, slash);
    if (at->is_object()) {
      const std::optional<std::string> name = unescape(raw);
      if (!name) return nullptr;
      const auto found = at->find(*name);
      if (found == at->end()) return nullptr;
      at = &*found;
    } else if (at->is_array()) {
      const std::optional<std::size_t> index = position(raw);
      if (!index || *index >= at->size()) return nullptr;
      at = &(*at)[*index];
    } else {
      return nullptr;
    }
    if (slash == std::string_view::npos) return at;
    rest.remove_prefix(slash + 1);
  }
}

core::Result<json::Value> check_claim(const Table& table, const json::Value& arguments, Budget& budget) {
  const json::Value& claim = argument(arguments, "claim");
  const std::string operation = LUMARO_TRY(field(claim, "operation"));
  if (!one_of(operation, kClaimable))
    return refusal("unavailable_claim", "Choose a descriptive arithmetic claim.");
  // The inner run charges for the table's rows again, on top of what the outer calculation has
  // spent.
  json::Value evidence = LUMARO_TRY(calculate(table, operation, argument(claim, "arguments"), budget));

  const std::string path = LUMARO_TRY(field(claim, "path"));
  if (path.size() > kMaxClaimPath) return refusal("invalid_claim", "Choose a bounded result field.");
  const json::Value* found = resolve_pointer(evidence, path);
  if (found == nullptr) return refusal("invalid_claim", "Choose a field in the calculated result.");
  // Told apart from a wrong path: the field exists, but the analysis gave it no value.
  if (found->is_null()) return refusal("undefined_claim", "The selected quantity is undefined.");
  std::optional<Number> actual = quantity(*found);
  if (!actual) return refusal("invalid_claim", "Choose one numeric value or count.");

  // Read as a Number directly, not through quantity, whose integer case is meant for calculated
  // counts.
  auto proposed = json::from_value<Number>(argument(claim, "value"));
  if (!proposed) return refusal("invalid_claim", "Supply an exact proposed value.");

  const json::Value& given = argument(claim, "relation");
  std::string relation = "eq";
  if (given.is_string()) {
    relation = given.get<std::string>();
    if (!one_of(relation, kRelations)) return refusal("invalid_claim", "Choose a numeric relation.");
  }

  json::Value out = json::Value::object();
  out["status"] = holds(relation, *actual, *proposed) ? "checked" : "refuted";
  out["actual"] = actual->json_value();
  out["proposed"] = proposed->json_value();
  out["relation"] = relation;
  // Moved only now because found points into evidence; the comparison is done and actual is a
  // value of its own.
  out["evidence"] = std::move(evidence);
  return out;
}

}  // namespace lumaro::data::operations
