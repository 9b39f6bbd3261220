#include "app/marker/points.hpp"

namespace lumaro::service::marker {

// A point is a starting point: given, on a thread of its own position.
Task<app::Status> judge_point(Engine& engine, const std::vector<LineIn>&, std::vector<Mark>& marks, Claims& claims,
                              std::size_t line, marking::reading::Point, std::optional<json::Value>,
                              std::optional<std::string>, std::vector<json::Value>, std::map<std::string, NamedPoint>&,
                              std::string reading) {
  claims.points.push_back(line);
  Task<app::Result<Given>> giving = engine.give(std::move(reading));
  app::Result<Given> given = co_await giving;
  if (!given) co_return std::unexpected(std::move(given.error()));
  if (given->item) {
    marks[line].verdict = Verdict::Given;
    marks[line].thread = line;
  } else {
    marks[line].code = given->code;
  }
  co_return app::Status{};
}

}  // namespace lumaro::service::marker
