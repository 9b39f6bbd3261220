// The kept markings of a notebook's pages, the checks the marking commands
// make before any marking work, and the brief of each notebook's first page.
//
// A marking is a free JSON object built by the page marking service; the store
// reads only the members it needs (the page it marks, the previous number) and
// keeps the rest as given. Every marking of a page stays: keeping one adds a
// row to page_markings and moves the page's head in page_marking_heads, so the
// markings of one page form a chain through "parentId", numbered from 1.
//
// A page is named by its key: the page version id for a photographed page, the
// empty text for the notebook's one written page.
//
// The checks run under one hold of the store and the keep under another, with
// the service's marking work between them; the keep therefore compares the
// notebook's revision again inside its own transaction, so the later of two
// competing markings is refused rather than kept over the other.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/model/error.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::store {

class Store;

// What a photographed page's marking reads: the reading of its finished
// extraction, {lines, width, height}, and the image it read, {assetId, width,
// height}.
struct MarkingSource {
  std::string page_version_id;
  std::string extraction_id;
  json::Value reading;
  json::Value image;
};

namespace marking {

// The page key of a marking: its "pageVersionId" when that is text, else the
// written page's empty key.
std::string page_key(const json::Value& marking);

// The id of the page's current marking, or none.
app::Result<std::optional<std::string>> head(base::Connection& connection, std::string_view notebook_id,
                                             std::string_view page_key);

// Keeps `marking` as the command `command` with `arguments` (a notebook
// command envelope), in one transaction: the store sets its id, notebookId,
// parentId, number, createdAt and notation over whatever the caller gave. A
// command id already kept with the same content answers the marking it kept
// and writes nothing. Answers the marking as stored (with "durability"
// "unconfirmed" when the disk could not confirm a commit the store holds).
app::Result<json::Value> keep(Store& store, std::string_view command, const json::Value& arguments,
                              json::Value& marking);

// read_page_marking: the marking named by "markingId", else the head of the
// page "pageVersionId" names, else of the written page; null without one.
app::Result<json::Value> read(base::Connection& connection, const json::Value& arguments);

// The checks of write_page, mark_page and amend_page_marking. They only read.
app::Status written_page(base::Connection& connection, const json::Value& arguments);
app::Result<MarkingSource> source(base::Connection& connection, const json::Value& arguments);
app::Result<json::Value> amendable(base::Connection& connection, const json::Value& arguments);

// list_page_markings: one summary per notebook with a first page, newest
// notebook first (ties by id).
app::Result<json::Value> summaries(base::Connection& connection);

// The summary of one kept marking, given what the listing knows of its page.
json::Value summary(const json::Value& marking, std::string_view notebook_id, const json::Value& page_version_id,
                    const json::Value& thumbnail_asset_id, std::string_view updated_at);

}  // namespace marking

}  // namespace lumaro::store
