// The reads of the investigation topics' view states: read_integer_view,
// read_counting_view and read_sequence_view.
#include <string>
#include <string_view>

#include "app/store/document/topics/counting.hpp"
#include "app/store/document/topics/integers.hpp"
#include "app/store/document/topics/sequences.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/ids.hpp"
#include "app/store/store.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

using ViewRead = app::Result<json::Value> (*)(base::Connection&, std::string_view);

// The notebook must exist; then the topic's view passes unchanged.
app::Result<json::Value> topic_view_of(base::Connection& connection, const json::Value& arguments, ViewRead read) {
  const std::string notebook_id(LUMARO_TRY(text(arguments, "notebookId")));
  LUMARO_CHECK(notebook(connection, notebook_id));
  return read(connection, notebook_id);
}

}  // namespace

app::Result<json::Value> Store::integer_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, integers::view);
}

app::Result<json::Value> Store::counting_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, counting::view);
}

app::Result<json::Value> Store::sequence_view(const json::Value& arguments) {
  return topic_view_of(*connection_, arguments, sequences::view);
}

}  // namespace lumaro::store
