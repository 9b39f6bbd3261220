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
#include <vector>

#include "app/model/error.hpp"

namespace lumaro::store {
class Store;
}

namespace lumaro::store::copy {

// Reads the notebook as the commands that show it do (open_notebook,
// export_notebook, list_math_items and list_working_steps of the current
// document, list_probability_runs through every page and
// read_probability_run of every run, read_data_import of every upload,
// list_page_imports, and list_page_versions of every page through every
// page) and answers the first failure; writes nothing. A notebook that fails
// here is one the learner could not open or use.
app::Status read_as_shown(Store& store, std::string_view notebook_id);

// Whether a row that would enter with the notebooks `entering` of the copy at
// `copy` holds a key (the primary key, or the columns of a unique index, of
// its live table) that the store already holds: the identifiers of commands,
// records and uploads are unique across all the store's notebooks, so such a
// copy cannot enter. Attaches the copy for the time of the question and
// changes neither database.
app::Result<bool> clashes(Store& store, const std::filesystem::path& copy, const std::vector<std::string>& entering);

}  // namespace lumaro::store::copy
