/*
 * Tries three explanations for the line in a fixed order, each giving up with std::monostate so
 * that the line is judged as it is. A value stated outright is matched on the texts first.
 * Otherwise the symbols of the premise that are gone from the line are collected: if each has a
 * known value, they are put in and the engine is asked again. If some have none, the line counts
 * as a value line only when no slip explains it. A stated value is added to engine.known, where
 * later calls look values up.
 */
#include "app/marker/values.hpp"

#include <algorithm>
#include <map>

#include "app/marker/plane.hpp"
#include "core/compute/put_in.hpp"
#include "core/reading/pattern.hpp"
#include "core/reading/reading.hpp"
#include "core/slip_kinds/spell.hpp"

namespace lumaro::service::marker {
namespace {

using KnownAt = std::map<put_in::Key, Known>;

json::Value stated_from(std::size_t line) { return json::Value{{"line", line}}; }

// The builders of the PutIn records, each symbol written in the Engine's row.

put_in::Values known_values(const std::vector<put_in::Key>& missing, const KnownAt& known) {
  // at() throws for a key that is not known, so this and known_put_in may only be called once
  // unknown_keys has come back empty.
  put_in::Values values;
  for (const put_in::Key& key : missing) values.emplace(key, known.at(key).value);
  return values;
}

std::vector<PutIn> known_put_in(const std::vector<put_in::Key>& missing, const KnownAt& known,
                                const notation::Notation& row) {
  std::vector<PutIn> out;
  for (const put_in::Key& key : missing) {
    const Known& value = known.at(key);
    out.push_back(PutIn{key.latex_in(row), value.value, value.from, value.sound});
  }
  return out;
}

std::vector<put_in::Key> unknown_keys(const std::vector<put_in::Key>& missing, const KnownAt& known) {
  std::vector<put_in::Key> out;
  for (const put_in::Key& key : missing)
    if (!known.contains(key)) out.push_back(key);
  return out;
}

// One record per value, all under the same symbol: x with the values 3 and −5 gives two records.
// They carry no source line, as the values were worked out and not read.
std::vector<PutIn> found_put_in(const put_in::Key& key, const std::vector<std::string>& values,
                                const notation::Notation& row) {
  std::vector<PutIn> out;
  for (const std::string& value : values) out.push_back(PutIn{key.latex_in(row), value, json::Value(), true});
  return out;
}

std::vector<PutIn> unknown_put_in(const std::vector<put_in::Key>& unknown, const notation::Notation& row) {
  std::vector<PutIn> out;
  for (const put_in::Key& key : unknown) out.push_back(PutIn{key.latex_in(row), std::nullopt, json::Value(), true});
  return out;
}

}  // namespace

Task<app::Result<PutInAsked>> put_in_asked(Engine& engine, const std::vector<LineIn>& lines, std::string conclusion,
                                           std::size_t line, std::size_t against, json::Value premise) {
  const notation::Notation& row = *engine.notation;
  const std::string premise_text = marking::reading::reading_in(lines[against].text, row);

  if (auto stated = stated_value(premise_text, conclusion)) {
    auto& [key, value] = *stated;
    PutIn put{key.latex_in(row), value, stated_from(line), false};
    // The record in `put` is built first because the key is moved away here. line + 1 is the first
    // line at which the value counts as known, so the line cannot be explained by its own
    // statement.
    engine.known.push_back(Known{value, std::move(key), stated_from(line), line + 1, false});
    co_return ValueLine{"value_stated", {std::move(put)}};
  }

  const std::optional<put_in::Keys> premise_keys = put_in::keys(premise_text);
  const std::optional<put_in::Keys> line_keys = put_in::keys(conclusion);
  if (!premise_keys || !line_keys) co_return std::monostate{};
  std::vector<put_in::Key> missing;
  // set_difference needs both key sets in the same sorted order. Premise keys {x, y} and line keys
  // {y} leave {x}: a symbol that only the line has is not reported.
  std::set_difference(premise_keys->begin(), premise_keys->end(), line_keys->begin(), line_keys->end(),
                      std::back_inserter(missing));
  if (missing.empty()) co_return std::monostate{};
  // f(x) missing while x stays: the line still works with the symbol itself.
  for (const put_in::Key& key : missing) {
    const auto* applied = std::get_if<put_in::Key::Applied>(&key.which);
    if (applied != nullptr && line_keys->contains(put_in::Key::symbol(applied->symbol))) co_return std::monostate{};
  }

  const KnownAt known = engine.known_at(line);
  const std::vector<put_in::Key> unknown = unknown_keys(missing, known);
  if (unknown.empty()) {
    const std::optional<std::string> put = put_in::put_in(premise_text, known_values(missing, known));
    if (!put) co_return std::monostate{};
    Task<app::Result<Given>> giving = engine.give(*put);
    app::Result<Given> given = co_await giving;
    if (!given) co_return std::unexpected(std::move(given.error()));
    if (!given->item) co_return std::monostate{};
    Task<Reply> asking = engine.ask(*given->item, conclusion);
    Reply reply = co_await asking;
    // Any other outcome settles nothing about the line with the values put in, so the first
    // refutation is left to stand.
    if (reply.outcome != "refuted" && reply.outcome != "established") co_return std::monostate{};
    co_return AskedAgain{std::move(*given->item), std::move(reply.outcome), std::move(reply.body),
                         known_put_in(missing, known, row)};
  }

  // Only expressions are taken as values put in without a known value.
  const marking::Pattern& relation = marking::reading::RELATION();
  if (relation.found(conclusion) || relation.found(premise_text)) co_return std::monostate{};
  // A slip that can be named is a better account of the line than invented values, so it is looked
  // for before any value is worked out.
  Task<std::optional<json::Value>> naming =
      engine.slip(premise, conclusion, slips::written_with_formula(lines[line].text));
  const std::optional<json::Value> slip = co_await naming;
  if (slip) co_return std::monostate{};
  if (missing.size() == 1) {
    const put_in::Equating equating = put_in::value_that_equates(premise_text, conclusion, missing.front());
    if (equating.kind == put_in::Equating::Kind::values)
      co_return ValueLine{"value_put_in", found_put_in(missing.front(), equating.values, row)};
    if (equating.kind == put_in::Equating::Kind::none) co_return std::monostate{};
  }
  co_return ValueLine{"value_put_in", unknown_put_in(unknown, row)};
}

}  // namespace lumaro::service::marker
