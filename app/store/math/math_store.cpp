// The store's entries for computations on a notebook's own mathematics: the
// contexts a preparation starts from, the application of prepared mathematics
// and the result cache. Each runs on the store's connection while the caller
// holds the service's store lock; the computations themselves run elsewhere.
#include "app/base/connection.hpp"
#include "app/store/ids.hpp"
#include "app/store/math/math_cache.hpp"
#include "app/store/math/math_context.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {

app::Result<json::Value> Store::apply_prepared(std::string_view command, json::Value arguments,
                                               std::optional<v3::PreparedMath> prepared) {
  ApplyInputs inputs;
  inputs.math = std::move(prepared);
  return apply_full(command, std::move(arguments), std::move(inputs));
}

namespace {

// A context is read in one read transaction: its reads see one state of the
// store, and take the database's shared lock once instead of once each.
template <class Read>
auto in_one_reading(base::Connection& connection, Read read) -> decltype(read()) {
  base::Transaction reading = LUMARO_TRY(connection.transaction(base::Connection::Begin::Deferred));
  auto context = LUMARO_TRY(read());
  LUMARO_CHECK(reading.commit());
  return context;
}

}  // namespace

app::Result<v3::MathContext> Store::math_context(std::string_view notebook_id,
                                                 std::optional<std::string_view> selected_id) {
  return in_one_reading(*connection_, [&] { return v3::math_context(*connection_, notebook_id, selected_id); });
}

app::Result<v3::MathContext> Store::command_math_context(std::string_view command, const json::Value& arguments) {
  return in_one_reading(*connection_, [&] { return v3::command_math_context(*connection_, command, arguments); });
}

app::Result<std::optional<v3::MathContext>> Store::editing_math_context(std::string_view command,
                                                                        std::string_view notebook_id) {
  // Every other command reads nothing, so it begins no transaction either.
  if (!v3::moves_through_history(command)) return std::nullopt;
  return in_one_reading(*connection_, [&] { return v3::editing_math_context(*connection_, command, notebook_id); });
}

app::Status Store::cache_result(std::string_view math_id, const MathResult& result,
                                const std::optional<model::Evaluation>& evaluation) {
  return v3::cache_result(*connection_, math_id, result, evaluation);
}

app::Result<std::optional<v3::CachedPair>> Store::cached_math_result(std::string_view math_id) {
  v3::CachedResult cached = LUMARO_TRY(v3::cached_result(*connection_, math_id));
  if (!cached.result) return std::nullopt;
  return v3::CachedPair{std::move(*cached.result), std::move(cached.evaluation)};
}

}  // namespace lumaro::store
