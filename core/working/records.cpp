/*
 * Converts the answer records to JSON values, one overload of `to_json` per record type. Larger
 * records call the overloads of their parts, and lists go through the template in the header or
 * the overload for optional moves. The key names are spelled out here, apart from those of an
 * offer's values, so renaming a struct field does not change the output.
 */
#include "core/working/records.hpp"

namespace lumaro::working::book {

namespace {

// An absent value adds no key at all, so a reader must test for the key and not for null.
void put(json::Value& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

}  // namespace

std::string_view refused_text(Refused refused) {
  switch (refused) {
    case Refused::Unread: return "unread";
    case Refused::NoRecipe: return "no-recipe";
    case Refused::NoSingleSolution: return "no-single-solution";
    case Refused::NoneFound: return "none-found";
    case Refused::NoNumber: return "no-number";
  }
  // Reached only for a value outside the enumerators.
  return "unread";
}

json::Value to_json(Refused refused) { return std::string(refused_text(refused)); }

json::Value to_json(const Move& move) {
  json::Value out = json::Value::object();
  out["does"] = move.does;
  json::Value axioms = json::Value::array();
  // Widened from a byte-sized type, which C++ treats as a character type, so that a number is
  // stored.
  for (std::uint8_t a : move.axioms) axioms.push_back(static_cast<unsigned>(a));
  out["axioms"] = std::move(axioms);
  put(out, "by", move.by);
  put(out, "by_latex", move.by_latex);
  return out;
}

json::Value to_json(const Change& change) {
  json::Value out = json::Value::object();
  out["does"] = change.does;
  put(out, "by", change.by);
  put(out, "by_latex", change.by_latex);
  put(out, "gone", change.gone);
  return out;
}

json::Value to_json(const Broken& broken) {
  return json::Value{{"left", to_json(broken.left)},
                     {"right", to_json(broken.right)},
                     {"axiom", static_cast<unsigned>(broken.axiom)}};
}

json::Value to_json(const Shown& shown) {
  json::Value out{{"text", shown.text}, {"latex", shown.latex}};
  if (shown.moved) out["moved"] = to_json(*shown.moved);
  return out;
}

json::Value to_json(const Step& step) {
  json::Value out{{"text", step.text}, {"latex", step.latex}};
  if (step.moved) out["moved"] = to_json(*step.moved);
  // Zero is a real line position, so it has to stay distinct from null, which says the step
  // reproduces no given line.
  out["authors"] = step.authors ? json::Value(static_cast<std::uint64_t>(*step.authors)) : json::Value(nullptr);
  return out;
}

json::Value to_json(const Check& check) {
  return json::Value{{"value", check.value},       {"value_latex", check.value_latex}, {"left", check.left},
                     {"left_is", check.left_is},   {"right", check.right},             {"right_is", check.right_is},
                     {"holds", check.holds}};
}

json::Value to_json(const Worked& worked) {
  // An empty list is still written, as an empty array.
  json::Value out{{"lines", to_json(worked.lines)}};
  if (worked.check) out["check"] = to_json(*worked.check);
  return out;
}

json::Value to_json(const Offer& offer) {
  // Created as an object first, so an offer with no values still writes an empty object.
  json::Value values = json::Value::object();
  for (const auto& [key, value] : offer.values) values[key] = value;
  return json::Value{{"id", offer.id}, {"right", offer.right}, {"values", std::move(values)}};
}

json::Value to_json(const Attempt& attempt) {
  json::Value out{{"right", attempt.right}, {"lines", to_json(attempt.lines)}};
  // The check and the broken step are tested separately; either, both or neither may appear.
  if (attempt.check) out["check"] = to_json(*attempt.check);
  if (attempt.broken) out["broken"] = to_json(*attempt.broken);
  return out;
}

json::Value to_json(const Weighed& weighed) {
  return json::Value{{"left", weighed.left}, {"right", weighed.right}, {"level", weighed.level}};
}

// Being no template, this overload is preferred to the header's list template for this type. The
// nulls keep each move at its own position.
json::Value to_json(const std::vector<std::optional<Move>>& moves) {
  json::Value out = json::Value::array();
  for (const auto& move : moves) out.push_back(move ? to_json(*move) : json::Value(nullptr));
  return out;
}

}  // namespace lumaro::working::book
