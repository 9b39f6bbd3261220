/*
 * Gives a notebook's stored mathematical records to its export as named JSON arrays, driven by one
 * constant list that pairs each member name with its query. Both functions work from that list,
 * one running it through the shared `export_rows` and the other handing it out, so the two ways of
 * exporting cannot drift apart. Each query selects one column of JSON text and takes the notebook
 * id as ?1. Record versions are ordered by rowid, which keeps the order in which they were added.
 */
#include "app/store/document/math_export.hpp"

#include <string>
#include <vector>

#include "app/base/connection.hpp"
#include "app/store/records.hpp"
#include "core/support/result.hpp"

namespace lumaro::store::foundation {
namespace {

// In table order: the document, then logic, algebra groups, functions and
// geometry, sequences, integers, counting, probability, data and page markings.
constexpr ExportedRows kMembers[] = {
    {"mathDocuments", "SELECT data FROM math_documents WHERE notebook_id=?1 ORDER BY rowid"},
    {"mathItems", "SELECT data FROM math_items WHERE notebook_id=?1 ORDER BY rowid"},
    {"mathContexts", "SELECT data FROM math_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"workingSteps", "SELECT data FROM math_steps WHERE notebook_id=?1 ORDER BY rowid"},
    {"mathEvidence", "SELECT data FROM math_evidence WHERE notebook_id=?1 ORDER BY rowid"},
    {"mathReviewBatches", "SELECT data FROM math_review_batches WHERE notebook_id=?1 ORDER BY rowid"},
    {"mathDocumentHeads", "SELECT json_object('documentId',document_id) FROM math_document_heads WHERE notebook_id=?1"},
    {"mathViewState", "SELECT data FROM math_view_state WHERE notebook_id=?1"},
    {"logicProofVersions", "SELECT data FROM logic_proof_versions WHERE notebook_id=?1 ORDER BY rowid"},
    {"logicChecks", "SELECT data FROM logic_checks WHERE notebook_id=?1 ORDER BY rowid"},
    {"logicModels", "SELECT data FROM logic_models WHERE notebook_id=?1 ORDER BY rowid"},
    {"logicViewState", "SELECT data FROM logic_view_state WHERE notebook_id=?1"},
    {"algebraScopes", "SELECT data FROM algebra_scope_versions WHERE notebook_id=?1 ORDER BY rowid"},
    {"algebraSystems", "SELECT data FROM algebra_system_versions WHERE notebook_id=?1 ORDER BY rowid"},
    {"algebraViewState", "SELECT data FROM algebra_view_state WHERE notebook_id=?1"},
    {"geometryConstructions", "SELECT data FROM geometry_constructions WHERE notebook_id=?1 ORDER BY rowid"},
    {"geometryViewState", "SELECT data FROM geometry_view_state WHERE notebook_id=?1"},
    {"sequenceContexts", "SELECT data FROM sequence_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"sequenceViewState", "SELECT data FROM sequence_view_state WHERE notebook_id=?1"},
    {"integerContexts", "SELECT data FROM integer_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"integerViewState", "SELECT data FROM integer_view_state WHERE notebook_id=?1"},
    {"countingContexts", "SELECT data FROM counting_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"countingViewState", "SELECT data FROM counting_view_state WHERE notebook_id=?1"},
    {"probabilityRuns", "SELECT data FROM probability_runs WHERE notebook_id=?1 ORDER BY rowid"},
    {"probabilityContexts", "SELECT data FROM probability_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"probabilityViewState", "SELECT data FROM probability_view_state WHERE notebook_id=?1"},
    {"dataAssets", "SELECT data FROM data_assets WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataAssetChunks", "SELECT data FROM data_asset_chunks WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataImports", "SELECT data FROM data_imports WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataVersions", "SELECT data FROM data_versions WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataChunks", "SELECT data FROM data_chunks WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataContexts", "SELECT data FROM data_contexts WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataSourceDependencies", "SELECT data FROM data_source_dependencies WHERE notebook_id=?1 ORDER BY rowid"},
    {"dataViewState", "SELECT data FROM data_view_state WHERE notebook_id=?1 ORDER BY rowid"},
    {"pageMarkings", "SELECT data FROM page_markings WHERE notebook_id=?1 ORDER BY rowid"},
    {"pageMarkingHeads",
     "SELECT json_object('pageKey',page_key,'markingId',marking_id) FROM page_marking_heads WHERE notebook_id=?1 "
     "ORDER BY rowid"},
};

}  // namespace

// A new table joins the export through one entry in kMembers. Its name must differ from the other
// entries and from the members the caller has already put into `out`, because an equal name
// replaces what is there. Renaming or removing an entry changes the shape of the exported data for
// whatever reads it.
app::Status extend_export(base::Connection& connection, std::string_view notebook_id, json::Value& out) {
  return export_rows(connection, kMembers, notebook_id, out);
}

// The span views a constant array with static storage, so it stays valid for the whole run and
// need not be copied. It carries queries, not results: the caller runs each one on its own
// connection, binds the notebook id and reads the JSON text from column 0. For `mathItems`, that
// gives one text per stored item version, including versions the current document no longer lists.
std::span<const ExportedRows> exported_members() { return kMembers; }

}  // namespace lumaro::store::foundation
