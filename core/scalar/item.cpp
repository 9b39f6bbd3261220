/*
 * Maps items, relations and symbols to JSON and offers a few helpers over them. Each type has one
 * static record table naming its fields, and for relations and items the text writer, the value
 * builder and the reader all work from those tables, so a field added there reaches all three. An
 * item adds a variant table that pairs each tag with the record of its alternative, and the active
 * type selects the entry by position. The remaining functions collect an item's expressions and
 * put together or take apart symbol identifiers.
 */
#include "core/scalar/item.hpp"

#include <type_traits>

#include "core/json/record.hpp"
#include "core/scalar/json_form.hpp"
#include "core/scalar/text.hpp"

namespace lumaro::scalar {

using json::field;

// Lists of relations move their elements when they grow.
static_assert(std::is_nothrow_move_constructible_v<Related> && std::is_nothrow_move_constructible_v<ScalarItem>);

// ---- Related ----------------------------------------------------------------

const json::Record& Related::json_members() {
  // Both tables are static locals, built on the first call and kept until the program ends, so the
  // returned reference stays valid. The order of the fields here does not decide the text: "left"
  // is written before "operator" although it is listed after it.
  static const json::Field fields[] = {field<&Related::operator_>("operator"), field<&Related::left>("left"),
                                       field<&Related::right>("right")};
  static const json::Record record{"Related", fields, json::Unknown::Skip, /*positional=*/false};
  return record;
}

void Related::json_text(std::string& out) const { json_form::write_sorted(out, json_members(), this); }

json::Value Related::json_value() const { return json::record_value(json_members(), this); }

json::Status Related::json_read(const json::Value& value, Related& into) {
  return json::read_record(json_members(), &into, value);
}

// ---- ScalarItem -------------------------------------------------------------

namespace {

const json::Record& expression_record() {
  static const json::Field fields[] = {field<&item::Expression::value>("value")};
  static const json::Record record{"ScalarItem::Expression", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& relation_record() {
  static const json::Field fields[] = {field<&item::Relation::operator_>("operator"),
                                       field<&item::Relation::left>("left"), field<&item::Relation::right>("right")};
  static const json::Record record{"ScalarItem::Relation", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& function_definition_record() {
  // With its tag the record is written as "argument", "body", "function", "kind", whatever the
  // order of this list.
  static const json::Field fields[] = {field<&item::FunctionDefinition::function>("function"),
                                       field<&item::FunctionDefinition::argument>("argument"),
                                       field<&item::FunctionDefinition::body>("body")};
  static const json::Record record{"ScalarItem::FunctionDefinition", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& joined_record() {
  // The entries of "relations" are Related objects, which are written without a "kind" of their
  // own; only the joined item around them carries the tag.
  static const json::Field fields[] = {field<&item::Joined::joiner>("joiner"),
                                       field<&item::Joined::relations>("relations")};
  static const json::Record record{"ScalarItem::Joined", fields, json::Unknown::Skip, false};
  return record;
}

}  // namespace

const json::Variant& ScalarItem::json_alternatives() {
  // The entries must stand in the order of the types in ScalarItemBase. The writer takes the entry
  // at the index of the active type, and the reader creates the type at the index of the matching
  // tag, so swapping two entries would pair a type with another type's record.
  static const json::Alternative alternatives[] = {
      {"expression", &expression_record()},
      {"relation", &relation_record()},
      {"functionDefinition", &function_definition_record()},
      {"joined", &joined_record()},
  };
  static const json::Variant variant{"ScalarItem",
                                     "kind",
                                     alternatives,
                                     json::variant_index<ScalarItem>(),
                                     json::variant_get<ScalarItem>(),
                                     json::variant_emplace<ScalarItem>(),
                                     /*positional=*/false};
  return variant;
}

std::vector<std::reference_wrapper<const Expr>> ScalarItem::expressions() const {
  struct Collect {
    std::vector<std::reference_wrapper<const Expr>> out;
    void operator()(const item::Expression& e) { out.emplace_back(e.value); }
    void operator()(const item::Relation& r) {
      out.emplace_back(r.left);
      out.emplace_back(r.right);
    }
    void operator()(const item::FunctionDefinition& f) { out.emplace_back(f.body); }
    void operator()(const item::Joined& j) {
      // Two references per relation: three joined relations reserve six places.
      out.reserve(2 * j.relations.size());
      for (const Related& r : j.relations) {
        out.emplace_back(r.left);
        out.emplace_back(r.right);
      }
    }
  } collect;
  std::visit(collect, static_cast<const Base&>(*this));
  // A member of a local object is not moved implicitly on return, so without std::move the vector
  // would be copied.
  return std::move(collect.out);
}

void ScalarItem::json_text(std::string& out) const {
  json_form::write_sorted_variant(out, json_alternatives(), this);
}

json::Value ScalarItem::json_value() const { return json::variant_value(json_alternatives(), this); }

json::Status ScalarItem::json_read(const json::Value& value, ScalarItem& into) {
  return json_form::read_tagged(json_alternatives(), &into, value);
}

// ---- Symbol -----------------------------------------------------------------

const json::Record& Symbol::json_record() {
  static const json::Field fields[] = {field<&Symbol::id>("id"), field<&Symbol::name>("name"),
                                       field<&Symbol::role>("role")};
  static const json::Record record{"Symbol", fields, json::Unknown::Skip, false};
  return record;
}

// Letters are Unicode scalar values (x, α, θ ...), written out in UTF-8.
std::string sym(std::string_view prefix, char32_t letter) {
  std::string out;
  // Room for the colon and the longest UTF-8 form of one letter, four bytes.
  out.reserve(prefix.size() + 5);
  out.append(prefix).push_back(':');
  text::append(out, letter);
  return out;
}

std::string name(std::string_view id) {
  // The search runs from the end, so "a:b:c" gives "c" and "s:" gives an empty name.
  const std::size_t colon = id.rfind(':');
  return std::string(colon == std::string_view::npos ? id : id.substr(colon + 1));
}

}  // namespace lumaro::scalar
