#include "app/store/summaries.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/base/connection.hpp"
#include "app/model/math.hpp"
#include "app/foundation/counting/investigation.hpp"
#include "app/foundation/item.hpp"
#include "app/model/notebook.hpp"
#include "app/store/document/documents.hpp"
#include "app/store/frame/notebook.hpp"
#include "app/store/records.hpp"
#include "app/store/document/references.hpp"
#include "app/store/store.hpp"
#include "core/json/record.hpp"
#include "core/support/result.hpp"

namespace lumaro::store {
namespace {

// A page starts after (updatedAt ?1, id ?3) in (updated_at DESC, id) order;
// `id>NULL` holds for no row, so without an identifier the whole timestamp ?1
// is passed over. ?2 is the page size.
constexpr std::string_view kPageIds =
    "SELECT id,updated_at FROM notebooks WHERE (?1 IS NULL OR updated_at<?1 OR (updated_at=?1 AND id>?3)) "
    "ORDER BY updated_at DESC,id LIMIT ?2";

constexpr std::string_view kExcerpt =
    "SELECT substr(json_extract(data,'$.text'),1,180) FROM messages WHERE notebook_id=?1 AND "
    "json_extract(data,'$.role')='user' AND length(trim(json_extract(data,'$.text')))>0 "
    "ORDER BY ordinal DESC LIMIT 1";

// The whole page in one statement: the header columns, the document head, the
// current revision's text (NULL when the notebook names none, or names one
// that is not its own) and the excerpt, computed exactly as `kExcerpt` does.
// The page's identifiers are chosen first, so that the joins and the excerpt
// run for the notebooks of the page only.
constexpr std::string_view kPage =
    "SELECT n.id,n.title,n.revision,n.current_math_id,n.updated_at,n.notation,"
    "h.document_id,m.data,"
    "(SELECT substr(json_extract(t.data,'$.text'),1,180) FROM messages t WHERE t.notebook_id=n.id AND "
    "json_extract(t.data,'$.role')='user' AND length(trim(json_extract(t.data,'$.text')))>0 "
    "ORDER BY t.ordinal DESC LIMIT 1) "
    "FROM (SELECT id FROM notebooks WHERE (?1 IS NULL OR updated_at<?1 OR (updated_at=?1 AND id>?3)) "
    "ORDER BY updated_at DESC,id LIMIT ?2) p JOIN notebooks n ON n.id=p.id "
    "LEFT JOIN math_document_heads h ON h.notebook_id=n.id "
    "LEFT JOIN mathematics m ON m.notebook_id=n.id AND m.id=n.current_math_id "
    "ORDER BY n.updated_at DESC,n.id";

std::int64_t clamped(std::uint64_t limit) {
  return static_cast<std::int64_t>(std::clamp<std::uint64_t>(limit, 1, kMaxSummaryPage));
}

json::Value member_or_null(const json::Value& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? json::Value(nullptr) : *it;
}

// The expression of a notebook with a mathematical document: the authored
// text of the line its projection selects, found among the document's lines
// (JSON equality of the item ids, a missing selection counting as null); null
// when no line matches or the match names no version.
app::Result<json::Value> selected_expression(base::Connection& connection, std::string_view notebook_id,
                                             const json::Value& projection) {
  const json::Value selected = member_or_null(projection, "selectedItemId");
  const json::Value document = member_or_null(projection, "document");
  const json::Value lines = document.is_object() ? member_or_null(document, "items") : json::Value(nullptr);
  if (!lines.is_array()) return json::Value(nullptr);
  for (const json::Value& line : lines) {
    if (!line.is_object() || !json::equal(member_or_null(line, "itemId"), selected)) continue;
    const json::Value version = member_or_null(line, "versionId");
    if (!version.is_string()) return json::Value(nullptr);
    const lumaro::foundation::Item item =
        LUMARO_TRY(foundation::item_version(connection, notebook_id, version.get_ref<const std::string&>()));
    // A counting investigation shows its model's notation; one whose model
    // does not read shows what the learner wrote, as any other line does.
    if (lumaro::foundation::counting::is_counting(item))
      if (app::Result<lumaro::foundation::counting::Specification> specification =
              lumaro::foundation::counting::specification(item))
        return json::Value(specification->notation());
    return json::Value(item.authored_text);
  }
  return json::Value(nullptr);
}

// Steps after the reads: the summary from the header, the document
// projection, the current revision (when the notebook names one) and the
// excerpt. A notebook with a document shows its selected line, and the
// revision the document has taken over from lends it nothing.
app::Result<json::Value> assemble(base::Connection& connection, const model::Notebook& notebook,
                                  const json::Value& projection, const std::optional<model::MathRevision>& current,
                                  std::string excerpt) {
  json::Value out = json::Value::object();
  out["notebook"] = json::to_value(notebook);
  out["questionExcerpt"] = std::move(excerpt);
  out["expression"] = nullptr;
  out["parameter"] = nullptr;
  out["evaluationArgument"] = nullptr;
  if (!projection.is_null()) {
    out["expression"] = LUMARO_TRY(selected_expression(connection, notebook.id, projection));
    return out;
  }
  if (current) {
    const json::Value revision = json::to_value(*current);
    out["expression"] = revision.at("expression");
    out["parameter"] = member_or_null(revision, "parameter");
    out["evaluationArgument"] = member_or_null(revision, "evaluationArgument");
  }
  return out;
}

model::AppError record_elsewhere() {
  return model::AppError("not_found", "This record does not belong to the notebook.");
}

struct Listed {
  std::string id;
  std::string updated_at;
};

json::Value bare_notebook(const Listed& listed) {
  json::Value notebook = json::Value::object();
  notebook["id"] = listed.id;
  notebook["updatedAt"] = listed.updated_at;
  return notebook;
}

base::Result<Listed> listed_row(const base::Row& row) {
  return Listed{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(4))};
}

// One row of `kPage` into its summary, or into its failure row.
app::Result<json::Value> page_row(base::Connection& connection, const base::Row& row) {
  const Listed listed = LUMARO_TRY(listed_row(row));
  base::Result<model::Notebook> header = header_row(row);
  if (!header) return summary_failure(bare_notebook(listed), model::AppError(std::move(header).error()));

  auto rest = [&]() -> app::Result<json::Value> {
    // The document head joined above only tells whether to ask the document
    // store; its projection is always the document store's to build.
    json::Value projection = nullptr;
    const std::optional<std::string> document = LUMARO_TRY(row.get<std::optional<std::string>>(6));
    if (document) projection = LUMARO_TRY(foundation::projection(connection, listed.id));
    std::optional<model::MathRevision> current;
    if (header->current_math_revision_id) {
      const std::optional<std::string> data = LUMARO_TRY(row.get<std::optional<std::string>>(7));
      if (!data) return std::unexpected(record_elsewhere());
      current = LUMARO_TRY(read_json<model::MathRevision>(*data));
    }
    std::string excerpt = LUMARO_TRY(row.get<std::optional<std::string>>(8)).value_or(std::string());
    return assemble(connection, *header, projection, current, std::move(excerpt));
  };
  app::Result<json::Value> built = rest();
  if (!built) return summary_failure(json::to_value(*header), built.error());
  return built;
}

}  // namespace

app::Result<json::Value> summary(base::Connection& connection, std::string_view notebook_id) {
  const model::Notebook header = LUMARO_TRY(notebook(connection, notebook_id));
  const json::Value projection = LUMARO_TRY(foundation::projection(connection, notebook_id));
  std::optional<model::MathRevision> current;
  if (header.current_math_revision_id)
    current = LUMARO_TRY(
        v3::object<model::MathRevision>(connection, Table::Mathematics, notebook_id, *header.current_math_revision_id));
  std::optional<std::optional<std::string>> excerpt = LUMARO_TRY(optional_row(connection.query_row(
      kExcerpt, notebook_id, [](const base::Row& row) { return row.get<std::optional<std::string>>(0); })));
  return assemble(connection, header, projection, current, excerpt.value_or(std::nullopt).value_or(std::string()));
}

json::Value summary_failure(json::Value notebook, const model::AppError& error) {
  json::Value out = json::Value::object();
  out["notebook"] = std::move(notebook);
  out["expression"] = nullptr;
  out["parameter"] = nullptr;
  out["evaluationArgument"] = nullptr;
  out["questionExcerpt"] = "";
  out["error"] = json::to_value(error);
  return out;
}

// The cursor's two bounds as statement parameters (none without a cursor).
std::pair<std::optional<std::string_view>, std::optional<std::string_view>> bounds(
    const std::optional<SummaryCursor>& cursor) {
  if (!cursor) return {};
  return {cursor->updated_at, cursor->id ? std::optional<std::string_view>(*cursor->id) : std::nullopt};
}

app::Result<json::Value> summaries_one_by_one(base::Connection& connection, std::uint64_t limit,
                                              const std::optional<SummaryCursor>& cursor) {
  const auto [before, before_id] = bounds(cursor);
  base::Statement statement = LUMARO_TRY(connection.prepare(kPageIds));
  const std::vector<Listed> listed = LUMARO_TRY(base::collect(LUMARO_TRY(statement.query_map(
      {before, clamped(limit), before_id},
      [](const base::Row& row) -> base::Result<Listed> {
        return Listed{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1))};
      }))));
  json::Value page = json::Value::array();
  for (const Listed& one : listed) {
    app::Result<json::Value> read = summary(connection, one.id);
    if (read) {
      page.push_back(std::move(*read));
      continue;
    }
    // The header decides what the failure row can show of the notebook.
    app::Result<model::Notebook> header = notebook(connection, one.id);
    page.push_back(summary_failure(header ? json::to_value(*header) : bare_notebook(one), read.error()));
  }
  return page;
}

app::Result<json::Value> summaries(base::Connection& connection, std::uint64_t limit,
                                   const std::optional<SummaryCursor>& cursor) {
  const auto [before, before_id] = bounds(cursor);
  auto statement = connection.prepare(kPage);
  if (!statement) return std::unexpected(model::AppError(std::move(statement).error()));
  auto rows = statement->query_map({before, clamped(limit), before_id},
                                   [&](const base::Row& row) { return page_row(connection, row); });
  if (!rows) return summaries_one_by_one(connection, limit, cursor);
  json::Value page = json::Value::array();
  for (app::Result<json::Value>& row : *rows) page.push_back(LUMARO_TRY(std::move(row)));
  return page;
}

}  // namespace lumaro::store

namespace lumaro::store {

app::Result<std::vector<model::Notebook>> Store::list() {
  base::Statement statement = LUMARO_TRY(connection_->prepare(
      "SELECT id,title,revision,current_math_id,updated_at,notation FROM notebooks ORDER BY updated_at DESC,id"));
  auto rows = LUMARO_TRY(statement.query_map({}, header_row));
  std::vector<model::Notebook> notebooks;
  notebooks.reserve(rows.size());
  // A header that does not read is left out: one damaged notebook must not
  // hide every other one.
  for (base::Result<model::Notebook>& row : rows)
    if (row) notebooks.push_back(std::move(*row));
  return notebooks;
}

app::Result<json::Value> Store::global_tutor_activity() {
  struct Activity {
    std::string request, notebook, title, status;
  };
  auto found = optional_row(connection_->query_row(
      "SELECT r.id,r.notebook_id,n.title,r.status FROM requests r JOIN notebooks n ON n.id=r.notebook_id "
      "WHERE r.kind='tutor' AND r.status='pending' ORDER BY r.rowid LIMIT 1",
      {}, [](const base::Row& row) -> base::Result<Activity> {
        return Activity{LUMARO_TRY(row.get<std::string>(0)), LUMARO_TRY(row.get<std::string>(1)),
                        LUMARO_TRY(row.get<std::string>(2)), LUMARO_TRY(row.get<std::string>(3))};
      }));
  const std::optional<Activity> activity = LUMARO_TRY(std::move(found));
  if (!activity) return json::Value(nullptr);
  json::Value out = json::Value::object();
  out["requestId"] = activity->request;
  out["notebookId"] = activity->notebook;
  out["title"] = activity->title;
  out["status"] = activity->status;
  return out;
}

app::Result<json::Value> Store::summaries(std::uint64_t limit, const std::optional<std::string>& before_updated_at,
                                          const std::optional<std::string>& before_id) {
  std::optional<SummaryCursor> cursor;
  if (before_updated_at) cursor = SummaryCursor{*before_updated_at, before_id};
  return store::summaries(*connection_, limit, cursor);
}

}  // namespace lumaro::store
