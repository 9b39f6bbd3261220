// "probability_distribution": the exact distribution of one random variable
// under the condition, page by page in ascending order of value, with its
// expectation, second moment and variance.
//
// One scan of the space fills an ordered table from value to mass and a few
// listed members. The table is bounded (4,096 values, 64 members per value,
// 65,536 bytes of members in all); past its bound it is dropped while the
// moments stay exact. A scan stopped by the budget or by a value that
// cannot be found answers a partial result carrying the reason.
//
// A listed member is kept as its outcome's code, with the length of its
// text: only the members of the rows the page returns are made into values,
// and none when the page asks for no rows.
#include <cstddef>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/counting/inputs.hpp"
#include "core/probability/operations.hpp"
#include "core/support/result.hpp"

namespace lumaro::probability::operations {
namespace {

constexpr std::size_t kMaxValues = 4'096;
constexpr std::size_t kMaxMembers = 64;
constexpr std::size_t kMemberBytes = 65'536;
constexpr std::size_t kRowBytes = 184'320;

struct ValueEntry {
  Rational mass;
  // The listed members' codes one after another, and where each one ends.
  std::vector<engine::Index> codes;
  std::vector<std::size_t> ends;
  std::size_t member_bytes = 0;  // the members' compact texts, commas and brackets left out
};

// {"members":, before the rest of a row's text.
constexpr std::size_t kMembersKey = 11;

}  // namespace

core::Result<json::Value> distribution(const engine::Engine& engine, const model::EventExpr& given,
                                       const Rational& given_mass, const json::Value& request,
                                       algebra::Budget& budget) {
  const auto id = request.is_object() ? request.find("variableId") : request.end();
  if (!request.is_object() || id == request.end() || !id->is_string())
    return std::unexpected(invalid("Choose a variable."));
  const model::Variable* variable = LUMARO_TRY(engine.named_variable(id->get_ref<const std::string&>()));
  LUMARO_CHECK(engine.validate_variable(variable->definition, budget));

  // Read before the scan, refused after it, where a bad page was always refused.
  auto paged = page(request);
  const bool listing = paged && paged->second > 0;
  std::map<Rational, ValueEntry> table;
  bool exact = true;
  std::size_t member_bytes = 0;
  std::uint32_t scanned = 0;
  Rational examined, first, second;
  engine::OutcomeTexts texts(engine);
  auto walked = engine.each_outcome(budget, [&](const engine::Enumerated& outcome, const Rational& mass) -> core::Result<void> {
    ++scanned;
    const Rational x = LUMARO_TRY(engine.variable(variable->definition, outcome, budget));
    if (!LUMARO_TRY(engine.event(given, outcome, budget))) return {};
    examined = LUMARO_TRY(examined.add(mass));
    const Rational weighted = LUMARO_TRY(x.mul(mass));
    first = LUMARO_TRY(first.add(weighted));
    second = LUMARO_TRY(second.add(LUMARO_TRY(weighted.mul(x))));
    if (!exact) return {};
    auto found = table.find(x);
    if (found == table.end()) {
      if (table.size() >= kMaxValues) {
        table.clear();
        exact = false;
        return {};
      }
      found = table.emplace(x, ValueEntry{}).first;
    }
    ValueEntry& entry = found->second;
    entry.mass = LUMARO_TRY(entry.mass.add(mass));
    if (listing && entry.ends.size() < kMaxMembers) {
      const std::span<const engine::Index> code = outcome.code();
      const std::size_t size = texts.size(code);
      if (member_bytes + size + 1 <= kMemberBytes) {
        member_bytes += size + 1;
        entry.member_bytes += size;
        entry.codes.insert(entry.codes.end(), code.begin(), code.end());
        entry.ends.push_back(entry.codes.size());
      }
    }
    return {};
  });
  if (!walked) {
    const MathError& stop = walked.error();
    return json::Value{{"diagnostic", {{"code", std::string(stop.code)}, {"message", stop.message}}},
                       {"distributionStatus", "unavailable"},
                       {"examinedMass", examined.json_value()},
                       {"kind", "distribution"},
                       {"momentsStatus", "unavailable"},
                       {"scanned", scanned},
                       {"status", "partial"}};
  }
  const Rational expectation = LUMARO_TRY(first.div(given_mass));
  const Rational moment = LUMARO_TRY(second.div(given_mass));
  const Rational variance = LUMARO_TRY(moment.sub(LUMARO_TRY(expectation.mul(expectation))));

  const auto [offset, count] = LUMARO_TRY(std::move(paged));
  const std::uint64_t skip = counting::word(offset).value_or(std::numeric_limits<std::uint64_t>::max());
  json::Value rows = json::Value::array();
  std::size_t bytes = 0;
  std::uint64_t index = 0;
  for (auto& [value, entry] : table) {
    if (index++ < skip) continue;
    if (rows.size() >= count) break;
    json::Value row{{"membersExtent", "prefix"},
                    {"probability", LUMARO_TRY(entry.mass.div(given_mass)).json_value()},
                    {"value", value.json_value()}};
    // The row's text is the rest's with {"members":[...], in front; the
    // members' texts were measured as they were listed.
    const std::size_t listed = entry.ends.size();
    bytes += json::write(row).size() + kMembersKey + 2 + entry.member_bytes + (listed > 0 ? listed - 1 : 0);
    if (bytes > kRowBytes) break;
    json::Value members(json::Value::value_t::array);
    auto& made = members.get_ref<json::Value::array_t&>();
    made.reserve(listed);
    const std::span<const engine::Index> codes(entry.codes);
    std::size_t start = 0;
    for (const std::size_t end : entry.ends) {
      made.push_back(engine.value_of(codes.subspan(start, end - start)));
      start = end;
    }
    row["members"] = std::move(members);
    rows.push_back(std::move(row));
  }
  const std::uint64_t returned = rows.size();
  const std::uint64_t end =
      skip > std::numeric_limits<std::uint64_t>::max() - returned ? std::numeric_limits<std::uint64_t>::max() : skip + returned;
  const bool exhausted = end >= table.size();
  // Built in place, in the keys' order, rather than from a list of pairs.
  json::Value out(json::Value::value_t::object);
  auto& fields = out.get_ref<json::Value::object_t&>();
  const auto put = [&](std::string_view key, json::Value value) { fields.emplace_hint(fields.end(), key, std::move(value)); };
  put("distributionStatus", exact ? "exact" : "limitExceeded");
  put("exhausted", exhausted);
  put("expectation", expectation.json_value());
  put("kind", "distribution");
  put("momentsStatus", "exact");
  put("nextCursor", exhausted ? json::Value() : json::Value{{"offset", std::to_string(end)}});
  put("rows", std::move(rows));
  put("secondMoment", moment.json_value());
  put("status", "exact");
  put("valueCount", exact ? json::Value(table.size()) : json::Value());
  put("variableId", *id);
  put("variance", variance.json_value());
  return out;
}

}  // namespace lumaro::probability::operations
