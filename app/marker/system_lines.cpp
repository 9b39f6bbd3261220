#include "app/marker/system_lines.hpp"

namespace lumaro::service::marker {

// No line is read under a system yet: every line goes on to the other judges.
Task<app::Result<bool>> judge_system(Engine&, const std::vector<LineIn>&, std::vector<Mark>&, std::size_t,
                                     std::string, SystemPage&, std::size_t) {
  co_return false;
}

}  // namespace lumaro::service::marker
