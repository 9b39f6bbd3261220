// The copy check's reading of which rows a record names.
//
// The texts inside a record that may name a row, found by one walk of the
// record's JSON text without building it: the check of a copy looks each one
// up among the copy's identifiers (copy_entry.cpp, `leaning`).
//
// What counts is what SQLite's json_tree gives the check's statement (the
// SQLite the application links): of a text that json_valid accepts (read up
// to its first NUL byte, as SQLite's JSON functions read it), every string
// value that is the member "id", a member whose name ends in "Id" or "Key",
// or any member or element of a list or object whose own name ends in "Ids"
// as json_tree writes it in a path (a plain ASCII name of letters and digits
// that starts with a letter; any other name is quoted there). A text json_valid
// refuses names nothing.
#pragma once

#include <string_view>
#include <vector>

namespace lumaro::store::copy {

struct NamedId {
  // The string as written between its quotes; `escaped` when it holds a
  // backslash escape, to be decoded as SQLite decodes it.
  std::string_view text;
  bool escaped = false;
  // Set only when whether it names a row rests on a member name written with
  // an escape: that name, as written, to be decoded and then matched by
  // `names_a_row`.
  std::string_view escaped_name;
};

// Whether a member so named (decoded) holds an identifier: "id", or a name
// ending in "Id" or "Key".
bool names_a_row(std::string_view name);

// The strings of `text` that may name a row, in the order written, appended
// to `out` (cleared first); false, with `out` empty, when json_valid refuses
// the text.
bool named_ids(std::string_view text, std::vector<NamedId>& out);

}  // namespace lumaro::store::copy
