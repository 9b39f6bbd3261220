// The copy check of a copy's notebooks, after its rows (copies.hpp).
//
// What a copy's notebooks must be before they enter the live store: readable
// by the store's own readers, as the commands that show a notebook read it,
// and bringing in no key that the store already holds for another notebook.
// The first is asked of the opened copy (so that reading a copy and restoring
// it answer alike, and nothing of the copy reaches the live store to be
// read); the second of the copy against the live store, under its guard.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::store {
class Store;
}

namespace lumaro::store::copy {

// Reads the notebook as the commands that show and use it do, every row
// each of them reads: every record as the store writes one (an object, kept
// by its identifier under its own "id", naming rows of its own notebook
// only); open_notebook and export_notebook; list_math_items and
// list_working_steps of every document version (the current one, and those
// undo and redo make current again); read_math_item of every item version,
// by the topic that owns it; every action of the editing history with the
// mathematics, source and document it brings back; the topics' views; every
// probability run, page by page and one by one; every upload and every
// original whole against its sealed digest; the page imports, every page
// version and reading, and every photograph and derivative, in this notebook,
// with its bytes against its length and digest; and it refuses values that
// read but that the store never writes (a revision below 1 or past the last
// one a change reaches, a title it would refuse, a run status or trial count
// it never records, an upload's length beyond 8 MiB). Answers the first failure; writes nothing. A
// notebook that fails here is one the learner could not open or use.
app::Status read_as_shown(Store& store, std::string_view notebook_id);

// One item version read as read_math_item reads it, by the first topic that
// owns it over that topic's snapshot anchored at the version, else as an
// algebra group's line, a logic formula or the document's own item view; the
// topic's answer (the document's view without its capability). The check
// reads every item version so: a topic whose items it did not know would
// read them as the document's view, and answer otherwise than the command.
app::Result<json::Value> read_item(Store& store, std::string_view notebook_id, std::string_view version_id);

// Every notebook of the store read as read_as_shown reads each one.
app::Status read_every_notebook(Store& store);

// (table, reader) for every table the readers of read_as_shown read, a table
// once for each reader that reads it.
std::vector<std::pair<std::string_view, std::string_view>> tables_read();

// Whether a row that would enter with the notebooks `entering` of the copy at
// `copy` holds a key (the primary key, or the columns of a unique index, of
// its live table) that the store already holds: the identifiers of commands,
// records and uploads are unique across all the store's notebooks, so such a
// copy cannot enter. Attaches the copy for the time of the question and
// changes neither database.
app::Result<bool> clashes(Store& store, const std::filesystem::path& copy, const std::vector<std::string>& entering);

}  // namespace lumaro::store::copy
