#include "core/algebra/meaning.hpp"

#include <string_view>
#include <utility>

#include "core/budget/budget.hpp"
#include "core/algebra/rewrite.hpp"
#include "core/json/record.hpp"
#include "core/scalar/item.hpp"
#include "core/scalar/json_form.hpp"

namespace lumaro::algebra {
namespace {

using json::field;
using scalar::Expr;

const json::Record& expression_record() {
  static const json::Field fields[] = {field<&meaning::Expression::value>("value")};
  static const json::Record record{"Meaning::Expression", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& relation_record() {
  static const json::Field fields[] = {field<&meaning::Relation::operator_>("operator"),
                                       field<&meaning::Relation::left>("left"),
                                       field<&meaning::Relation::right>("right")};
  static const json::Record record{"Meaning::Relation", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& function_definition_record() {
  static const json::Field fields[] = {field<&meaning::FunctionDefinition::function>("function"),
                                       field<&meaning::FunctionDefinition::argument>("argument"),
                                       field<&meaning::FunctionDefinition::body>("body")};
  static const json::Record record{"Meaning::FunctionDefinition", fields, json::Unknown::Skip, false};
  return record;
}

const json::Record& scalar_definition_record() {
  static const json::Field fields[] = {field<&meaning::ScalarDefinition::symbol>("symbol"),
                                       field<&meaning::ScalarDefinition::value>("value")};
  static const json::Record record{"Meaning::ScalarDefinition", fields, json::Unknown::Skip, false};
  return record;
}

// Notes a role: a second, different role makes the identifier a conflict, for good.
void note(std::map<std::string, std::string>& roles, const std::string& id, std::string_view role) {
  auto [it, inserted] = roles.emplace(id, role);
  if (!inserted && it->second != role) it->second = "conflict";
}

void visit(std::map<std::string, std::string>& roles, const Expr& e) {
  if (const auto* symbol = std::get_if<Expr::Symbol>(&e)) {
    note(roles, symbol->id, "scalar");
    return;
  }
  if (const auto* call = std::get_if<Expr::Call>(&e)) {
    note(roles, call->function, "function");
    visit(roles, *call->argument);
    return;
  }
  for (const Expr& child : children(e)) visit(roles, child);
}

std::string mapped(const std::map<std::string, std::string>& names, const std::string& id) {
  auto it = names.find(id);
  return it == names.end() ? id : it->second;
}

// The reader's direct road for a meaning with exactly the tag and its kind's
// own members, as the writers give it; false for anything else, leaving
// `into` as it was, and the record reader reads it instead, so that the
// outcome and every failure stay those of the records above.
bool read_plain(const json::Value& value, Meaning& into) {
  scalar::json_form::Plain plain;
  if (!scalar::json_form::split_plain(value, 3, plain)) return false;
  const std::string_view kind = plain.kind;
  const std::size_t others = plain.count;
  const auto member = [&](std::string_view key) { return plain.find(key); };
  const auto text = [&](std::string_view key, std::string& out) {
    const json::Value* v = member(key);
    if (v == nullptr || !v->is_string()) return false;
    out = v->get_ref<const std::string&>();
    return true;
  };
  const auto expr = [&](std::string_view key, Expr& out) {
    const json::Value* v = member(key);
    return v != nullptr && static_cast<bool>(Expr::json_read(*v, out));
  };

  if (scalar::json_form::is(kind, "scalarDefinition") && others == 2) {
    meaning::ScalarDefinition read;
    if (!text("symbol", read.symbol) || !expr("value", read.value)) return false;
    into = std::move(read);
    return true;
  }
  if (scalar::json_form::is(kind, "expression") && others == 1) {
    meaning::Expression read;
    if (!expr("value", read.value)) return false;
    into = std::move(read);
    return true;
  }
  if (scalar::json_form::is(kind, "relation") && others == 3) {
    meaning::Relation read;
    if (!text("operator", read.operator_) || !expr("left", read.left) || !expr("right", read.right)) return false;
    into = std::move(read);
    return true;
  }
  if (scalar::json_form::is(kind, "functionDefinition") && others == 3) {
    meaning::FunctionDefinition read;
    if (!text("function", read.function) || !text("argument", read.argument) || !expr("body", read.body))
      return false;
    into = std::move(read);
    return true;
  }
  return false;
}

}  // namespace

const json::Variant& Meaning::json_alternatives() {
  static const json::Alternative alternatives[] = {
      {"expression", &expression_record()},
      {"relation", &relation_record()},
      {"functionDefinition", &function_definition_record()},
      {"scalarDefinition", &scalar_definition_record()},
  };
  static const json::Variant variant{"Meaning",
                                     "kind",
                                     alternatives,
                                     json::variant_index<Meaning>(),
                                     json::variant_get<Meaning>(),
                                     json::variant_emplace<Meaning>(),
                                     /*positional=*/false};
  return variant;
}

void Meaning::json_text(std::string& out) const {
  scalar::json_form::write_sorted_variant(out, json_alternatives(), this);
}

json::Value Meaning::json_value() const { return json::variant_value(json_alternatives(), this); }

json::Status Meaning::json_read(const json::Value& value, Meaning& into) {
  if (read_plain(value, into)) return {};
  return scalar::json_form::read_tagged(json_alternatives(), &into, value);
}

std::vector<std::reference_wrapper<const Expr>> Meaning::expressions() const {
  struct Collect {
    std::vector<std::reference_wrapper<const Expr>> out;
    void operator()(const meaning::Expression& e) { out.emplace_back(e.value); }
    void operator()(const meaning::Relation& r) {
      out.emplace_back(r.left);
      out.emplace_back(r.right);
    }
    void operator()(const meaning::FunctionDefinition& f) { out.emplace_back(f.body); }
    void operator()(const meaning::ScalarDefinition& s) { out.emplace_back(s.value); }
  } collect;
  std::visit(collect, static_cast<const Base&>(*this));
  return std::move(collect.out);
}

std::map<std::string, std::string> Meaning::roles() const {
  std::map<std::string, std::string> out;
  for (const Expr& e : expressions()) visit(out, e);
  if (const auto* s = std::get_if<meaning::ScalarDefinition>(this)) note(out, s->symbol, "scalar");
  if (const auto* f = std::get_if<meaning::FunctionDefinition>(this)) {
    note(out, f->function, "function");
    out[f->argument] = "boundArgument";
  }
  return out;
}

std::set<std::string> Meaning::free_symbols() const {
  std::set<std::string> out;
  for (const Expr& e : expressions()) e.symbols(out);
  if (const auto* f = std::get_if<meaning::FunctionDefinition>(this)) out.erase(f->argument);
  return out;
}

std::string Meaning::latex() const {
  return std::visit(
      [](const auto& m) -> std::string {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, meaning::Expression>) {
          return m.value.render(0);
        } else if constexpr (std::is_same_v<T, meaning::Relation>) {
          return scalar::ScalarItem(scalar::ScalarItem::Relation{m.operator_, m.left, m.right}).latex();
        } else if constexpr (std::is_same_v<T, meaning::FunctionDefinition>) {
          return scalar::name(m.function) + "(" + scalar::name(m.argument) + ") = " + m.body.render(0);
        } else {
          return scalar::name(m.symbol) + " \\coloneqq " + m.value.render(0);
        }
      },
      static_cast<const Base&>(*this));
}

Meaning Meaning::remap(const std::map<std::string, std::string>& names) const {
  return std::visit(
      [&names](const auto& m) -> Meaning {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, meaning::Expression>) {
          return meaning::Expression{algebra::remap(m.value, names)};
        } else if constexpr (std::is_same_v<T, meaning::Relation>) {
          return meaning::Relation{m.operator_, algebra::remap(m.left, names), algebra::remap(m.right, names)};
        } else if constexpr (std::is_same_v<T, meaning::FunctionDefinition>) {
          return meaning::FunctionDefinition{mapped(names, m.function), mapped(names, m.argument),
                                             algebra::remap(m.body, names)};
        } else {
          return meaning::ScalarDefinition{mapped(names, m.symbol), algebra::remap(m.value, names)};
        }
      },
      static_cast<const Base&>(*this));
}

}  // namespace lumaro::algebra
