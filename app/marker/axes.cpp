#include "app/marker/axes.hpp"

namespace lumaro::service::marker {

// No axis is read yet: the line goes on to the other judges.
Task<app::Result<bool>> judge_axis(Engine&, const std::vector<LineIn>&, std::vector<Mark>&, const Claims&,
                                   std::size_t, std::string, std::optional<std::string>) {
  co_return false;
}

}  // namespace lumaro::service::marker
