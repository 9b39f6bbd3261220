#include "app/marker/intervals.hpp"

#include <cstddef>
#include <vector>

#include "core/lines/lines_periodic.hpp"
#include "core/reading/characters.hpp"

namespace lumaro::service::marker {
namespace {

bool is_interval(std::string_view text) { return algebra::lines::periodic::within_of(text).has_value(); }

}  // namespace

std::optional<std::string> interval_said(std::string_view text) {
  const std::string_view whole = marking::trim(text);
  if (whole.empty()) return std::nullopt;
  if (is_interval(whole)) return std::string(whole);
  // Separators inside brackets count too: the interval's own comma is simply
  // a cut that reads as no interval.
  struct Cut {
    std::size_t at;
    std::size_t size;
  };
  std::vector<Cut> cuts;
  for (std::size_t at = 0; at < whole.size();) {
    const marking::Character c = marking::character_at(whole, at);
    if (c.code == U',' || c.code == U';' || c.code == U'\u2227') cuts.push_back({at, c.size});
    at += c.size;
  }
  // The shortest closing piece first, then the shortest opening piece: the
  // interval stands at one end of the line, never in its middle.
  for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
    const std::string_view after = marking::trim(whole.substr(cut->at + cut->size));
    if (is_interval(after)) return std::string(after);
  }
  for (const Cut& cut : cuts) {
    const std::string_view before = marking::trim(whole.substr(0, cut.at));
    if (is_interval(before)) return std::string(before);
  }
  return std::nullopt;
}

}  // namespace lumaro::service::marker
