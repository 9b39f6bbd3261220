// Lines, planes, products and cases: the small judgements and readings that
// the claim reader and the step judge share, none tied to one working step.
//
// A drawn straight line is judged as the graph of the function above it, or
// as the line through the two points written before it (`judge_line`). A
// product set equal to zero goes into the scratch notebook one equation per
// factor, so that later lines can be its cases (`product_of`); a line that
// splits an equation into cases is described as a chain of links the judge can
// have confirmed (`cases_of`). The rest are pure readings: whether a line is a
// relation of the plane, whether a slip only lost a negative root, where a
// written interval restriction begins, which value a line states, whether a
// line holds a differential.
//
// `judge_line` and `product_of` work through the Engine and pass on a failed
// `give` or `record`; every other miss is false or none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/marker/claims.hpp"
#include "app/marker/engine.hpp"
#include "app/marker/records.hpp"
#include "core/compute/put_in.hpp"
#include "core/json/json.hpp"
#include "core/notation/notation.hpp"
#include "core/scalar/expr.hpp"

namespace lumaro::service::marker {

// Judges a drawn straight line (its reading `conclusion`, at `line`): as the
// graph of the function above it (or of the statement's function, when no
// function line is above), else through the last two points written before
// it. True when the line was judged and its mark written.
Task<app::Result<bool>> judge_line(Engine& engine, const std::vector<LineIn>& lines, std::vector<Mark>& marks,
                                   std::string conclusion, const Claims& claims, std::size_t line,
                                   std::optional<json::Value> statement);

// Puts a product set equal to zero (a line's reading, whose whole item is
// `item`) into the scratch notebook factor by factor; none when the line is no
// such product, no factor is taken, or the notebook has no room for them all.
Task<app::Result<std::optional<Product>>> product_of(Engine& engine, std::string reading, std::size_t line,
                                                     json::Value item, std::size_t threads);

// The case description of a line that splits the premise into cases: a chain
// ("way" "cases") whose links the judge has confirmed one by one.
std::optional<json::Value> cases_of(std::string_view premise, std::string_view judged, const notation::Notation& row);

// The line reads, in `row`, as a relation whose only letters are x and y.
bool in_plane(std::string_view text, const notation::Notation& row);

// The slip lost a negative root and kept the other one.
bool positive_root_kept(const json::Value& slip);

// A line that ends with a restriction of its unknown to an interval: the
// claim before the separator and the restriction after it.
std::optional<std::pair<std::string, std::string>> interval_written(std::string_view text);

// A value the conclusion states of the premise's symbol: a number below a
// symbol alone, or one of the values the premise lists.
std::optional<std::pair<put_in::Key, std::string>> stated_value(std::string_view premise,
                                                                 std::string_view conclusion);

// Some expression mentions a differential (dx, dt).
bool has_differential(const std::vector<scalar::Expr>& expressions);

}  // namespace lumaro::service::marker
