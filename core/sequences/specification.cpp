// Sequence specifications: validation, derived views and the JSON form.
#include "core/sequences/specification.hpp"

#include <limits>
#include <string_view>
#include <utility>

#include "core/support/result.hpp"
#include "core/json/members.hpp"

namespace lumaro::sequences {

namespace {

MathError spec_error(std::string_view code, std::string_view message) {
  return MathError{code, std::string(message)};
}

// Notation is written for any record, validated or not, so index arithmetic
// near the ends of the 64-bit range must not overflow.
std::string decimal(__int128 value) {
  // A negative value becomes a minus sign and the digits of its positive counterpart, so the
  // recursion goes one level deep. Negating cannot overflow here, because the callers pass 64-bit
  // values or sums barely past that range.
  if (value < 0) return "-" + decimal(-value);
  std::string digits;
  do {
    // Remainders come out lowest digit first, so each goes in at the front: 120 builds "0", "20",
    // "120". Testing after the body lets zero produce "0" instead of an empty text.
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value > 0);
  return digits;
}

}  // namespace

// Presence of a conversion is compared before its content, so json::equal runs only when both
// records hold one and neither optional is dereferenced empty.
bool operator==(const Specification& a, const Specification& b) {
  return a.kind == b.kind && a.name == b.name && a.index == b.index && a.first == b.first && a.last == b.last &&
         a.definition == b.definition && a.conversion.has_value() == b.conversion.has_value() &&
         (!a.conversion || json::equal(*a.conversion, *b.conversion));
}

// Checks run from names and starting index, through the shape of the definition, to its
// expressions, size limits and final index. The bound on the starting index has to come first,
// since the later sums of index and count rely on it to stay within 64 bits.
core::Result<void> Specification::validate() const {
  if (kind != "sequence" || !identifier(name) || !identifier(index) || name == index || first < 0 ||
      first > kMaxFirstIndex)
    return std::unexpected(spec_error(
        "invalid_sequence", "Choose distinct sequence/index names and a nonnegative starting index up to 1,000,000,000."));

  // Remembers the one case in which the final index may lie before the first, so that the range
  // test at the end can let it through.
  bool empty_list = false;
  // A list must state its final index, and the index must agree with the count: four values
  // starting at 3 need 6, and no values starting at 0 need -1.
  if (const auto* terms = std::get_if<definition::Terms>(&definition)) {
    // first <= 1e9 and at most 256 values, so first + count cannot overflow.
    if (terms->values.size() > kMaxListedTerms || !last ||
        *last != first + static_cast<std::int64_t>(terms->values.size()) - 1)
      return std::unexpected(
          spec_error("invalid_sequence", "The finite list determines its ending index and holds at most 256 terms."));
    empty_list = terms->values.empty();
  } else if (const auto* rec = std::get_if<definition::Recurrence>(&definition)) {
    // The domain may end exactly at the last seed but not before it. With first = 0 and two seeds,
    // a final index of 1 passes and 0 is refused. An absent final index is accepted.
    if (rec->seeds.empty() || rec->seeds.size() > kMaxSeeds ||
        (last && *last < first + static_cast<std::int64_t>(rec->seeds.size()) - 1))
      return std::unexpected(
          spec_error("invalid_recurrence", "Supply one to eight consecutive initial terms inside the declared domain."));
  }

  // The counts of all expressions are added together, so the node limit below applies to the
  // definition as a whole and many small expressions can exceed it too.
  std::size_t total = 0;
  // `earlier` is how many places back an expression may reach, and `constant` marks one that has
  // to stand without the index. Listed values and seeds get 0 and true, while a recurrence body
  // gets the number of seeds and false.
  auto check = [&](const Expr& e, std::uint64_t earlier, bool constant) -> core::Result<void> {
    std::size_t count = 0;
    LUMARO_CHECK(inspect(e, 0, count, index, earlier, constant));
    total += count;
    return {};
  };
  if (const auto* terms = std::get_if<definition::Terms>(&definition)) {
    for (const Expr& v : terms->values) LUMARO_CHECK(check(v, 0, true));
  } else if (const auto* rec = std::get_if<definition::Recurrence>(&definition)) {
    for (const Expr& s : rec->seeds) LUMARO_CHECK(check(s, 0, true));
    LUMARO_CHECK(check(rec->body, rec->seeds.size(), false));
  } else {
    LUMARO_CHECK(check(std::get<definition::Explicit>(definition).body, 0, false));
  }
  // Parameters are counted as distinct names over the whole definition, so a name used in two
  // seeds and the body counts once. They are collected only when the node total is within its
  // limit.
  if (total > kMaxDefinitionNodes || parameters().size() > kMaxParameters)
    return std::unexpected(
        spec_error("expression_limit", "Keep the definition within 4,096 nodes and sixteen parameters."));

  // The upper bound holds for nonempty lists as well: two values starting at 1,000,000,000 agree
  // with a final index of 1,000,000,001, pass the list check and are refused here. A domain
  // without a final index skips this test.
  if (last && !empty_list && (*last < first || *last > kMaxFirstIndex))
    return std::unexpected(
        spec_error("invalid_sequence", "The final index must be inside the supported domain and follow the first index."));
  return {};
}

// The pointers refer into this object's own definition. They must not be used after the
// specification is destroyed, or after its definition is replaced or its vectors are resized.
std::vector<const Expr*> Specification::expressions() const {
  std::vector<const Expr*> out;
  std::visit(Overloaded{[&](const definition::Terms& d) {
                          for (const Expr& v : d.values) out.push_back(&v);
                        },
                        [&](const definition::Explicit& d) { out.push_back(&d.body); },
                        [&](const definition::Recurrence& d) {
                          for (const Expr& s : d.seeds) out.push_back(&s);
                          out.push_back(&d.body);
                        }},
             definition);
  return out;
}

std::set<std::string> Specification::parameters() const {
  std::set<std::string> out;
  // Relies on expressions() to reach every part of the definition, so a new kind of definition has
  // to be added there for its parameters to be counted by validate.
  for (const Expr* e : expressions()) collect_parameters(*e, out);
  return out;
}

std::string Specification::notation() const {
  std::string out;
  std::visit(Overloaded{[&](const definition::Terms& d) {
                          out += '(';
                          for (std::size_t i = 0; i < d.values.size(); ++i) {
                            if (i > 0) out += ",\\;";
                            out += latex(d.values[i], index, name);
                          }
                          // Without a final index the upper bound is written as first - 1, the
                          // same as for an empty list. The subtraction is done in 128 bits because
                          // an unvalidated first may be the smallest 64-bit value.
                          out += ")_{" + index + "=" + std::to_string(first) + "}^{" +
                                 decimal(last ? __int128{*last} : __int128{first} - 1) + "}";
                        },
                        [&](const definition::Explicit& d) {
                          out += name + "_{" + index + "}=" + latex(d.body, index, name);
                        },
                        [&](const definition::Recurrence& d) {
                          // The seeds share the first row, each labelled with its real index: with
                          // first = 1, the second seed is labelled 2. The rule follows on the
                          // second row.
                          out += "\\begin{gathered}";
                          for (std::size_t i = 0; i < d.seeds.size(); ++i) {
                            if (i > 0) out += ",\\;";
                            out += name + "_{" + decimal(__int128{first} + static_cast<__int128>(i)) + "}=" +
                                   latex(d.seeds[i], index, name);
                          }
                          // The rule holds from the first index after the seeds, so first = 0 with
                          // two seeds gives a bound of 2. With no seeds, possible in an
                          // unvalidated record, the bound is first itself.
                          out += "\\\\" + name + "_{" + index + "}=" + latex(d.body, index, name) + "\\quad(" + index +
                                 "\\ge " + decimal(__int128{first} + static_cast<__int128>(d.seeds.size())) +
                                 ")\\end{gathered}";
                        }},
             definition);
  return out;
}

namespace {

json::Value expression_list(const std::vector<Expr>& list) {
  json::Value out = json::Value::array();
  for (const Expr& e : list) out.push_back(to_json(e));
  return out;
}

// Stops at the first key outside the list. Without this, a misspelled optional key such as "lst"
// would be taken for an absent "last" and silently turn a bounded sequence into an unbounded one.
// Callers have already made sure that the value is an object.
json::Status only_keys(const json::Value& value, std::initializer_list<std::string_view> keys, std::string_view what) {
  for (const auto& [key, member] : value.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) return json::fail("unknown field \"" + key + "\" in " + std::string(what));
  }
  return {};
}

// Checks only the type; the permitted range is left to validate. For "last" the caller sets null
// aside beforehand, because there it means an unbounded domain and not a bad number.
json::Result<std::int64_t> whole(const json::Value& value, std::string_view key) {
  if (const std::optional<std::int64_t> n = json::int64_of(&value)) return *n;
  return json::fail("\"" + std::string(key) + "\" must be a signed 64-bit integer");
}

// A missing field and a field of the wrong type get different messages. The text itself is not
// judged here, so any string is accepted even for "kind", which validate later requires to be
// "sequence".
json::Result<std::string> text_member(const json::Value& value, std::string_view key) {
  auto at = value.find(key);
  if (at == value.end()) return json::fail("missing field \"" + std::string(key) + "\" in a sequence");
  if (!at->is_string()) return json::fail("\"" + std::string(key) + "\" must be a string");
  return at->get<std::string>();
}

}  // namespace

// The kind words and field names written here are the ones definition_from_json matches on, so a
// change on one side needs the same change on the other. List order carries meaning, since a
// position determines its index.
json::Value to_json(const Definition& definition) {
  json::Value out = json::Value::object();
  std::visit(Overloaded{[&](const definition::Terms& d) {
                          out["kind"] = "terms";
                          out["values"] = expression_list(d.values);
                        },
                        [&](const definition::Explicit& d) {
                          out["kind"] = "explicit";
                          out["body"] = to_json(d.body);
                        },
                        [&](const definition::Recurrence& d) {
                          out["kind"] = "recurrence";
                          out["seeds"] = expression_list(d.seeds);
                          out["body"] = to_json(d.body);
                        }},
             definition);
  return out;
}

// The kind is read first because it decides which other keys are allowed: "seeds" is accepted in a
// recurrence but refused in an explicit rule.
json::Result<Definition> definition_from_json(const json::Value& value) {
  if (!value.is_object()) return json::fail("a sequence definition must be an object");
  auto kind_at = value.find("kind");
  if (kind_at == value.end() || !kind_at->is_string()) return json::fail("a sequence definition needs its kind");
  const auto& kind = kind_at->get_ref<const std::string&>();
  if (kind == "terms") {
    LUMARO_CHECK(only_keys(value, {"kind", "values"}, "a finite list"));
    if (!value.contains("values")) return json::fail("missing field \"values\" in a finite list");
    return Definition(definition::Terms{LUMARO_TRY(list_from_json(value.at("values")))});
  }
  if (kind == "explicit") {
    LUMARO_CHECK(only_keys(value, {"kind", "body"}, "an explicit rule"));
    if (!value.contains("body")) return json::fail("missing field \"body\" in an explicit rule");
    return Definition(definition::Explicit{LUMARO_TRY(from_json(value.at("body")))});
  }
  if (kind == "recurrence") {
    LUMARO_CHECK(only_keys(value, {"kind", "seeds", "body"}, "a recurrence"));
    if (!value.contains("seeds") || !value.contains("body")) return json::fail("a recurrence needs seeds and body");
    // Seeds are read before the body, so when both are malformed the error about the seeds is the
    // one reported.
    auto seeds = LUMARO_TRY(list_from_json(value.at("seeds")));
    return Definition(definition::Recurrence{std::move(seeds), LUMARO_TRY(from_json(value.at("body")))});
  }
  return json::fail("unknown sequence definition kind \"" + kind + "\"");
}

json::Value to_json(const Specification& specification) {
  json::Value out = json::Value::object();
  out["kind"] = specification.kind;
  out["name"] = specification.name;
  out["index"] = specification.index;
  out["first"] = specification.first;
  // Both branches are made JSON values because a conditional needs a common type, and an integer
  // and a null pointer have none.
  out["last"] = specification.last ? json::Value(*specification.last) : json::Value(nullptr);
  out["definition"] = to_json(specification.definition);
  if (specification.conversion) out["conversion"] = *specification.conversion;
  return out;
}

// Success means the record is well formed, not that it obeys the rules: a first index of -5 is
// read without complaint and is refused only by validate.
json::Result<Specification> specification_from_json(const json::Value& value) {
  if (!value.is_object()) return json::fail("a sequence specification must be an object");
  LUMARO_CHECK(only_keys(value, {"kind", "name", "index", "first", "last", "definition", "conversion"},
                         "a sequence specification"));
  Specification out;
  out.kind = LUMARO_TRY(text_member(value, "kind"));
  out.name = LUMARO_TRY(text_member(value, "name"));
  out.index = LUMARO_TRY(text_member(value, "index"));
  auto first = value.find("first");
  if (first == value.end()) return json::fail("missing field \"first\" in a sequence");
  out.first = LUMARO_TRY(whole(*first, "first"));
  if (auto last = value.find("last"); last != value.end() && !last->is_null())
    out.last = LUMARO_TRY(whole(*last, "last"));
  auto definition = value.find("definition");
  if (definition == value.end()) return json::fail("missing field \"definition\" in a sequence");
  out.definition = LUMARO_TRY(definition_from_json(*definition));
  if (auto conversion = value.find("conversion"); conversion != value.end() && !conversion->is_null())
    out.conversion = *conversion;
  return out;
}

}  // namespace lumaro::sequences
