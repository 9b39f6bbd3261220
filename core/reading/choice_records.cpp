/*
 * Describes the choice records as field tables for JSON and supplies two helpers over token lists.
 * Each json_record ties members to their JSON keys in a table built on the first call and shared
 * by later ones. The tables nest as the records do: a choice holds exercises, these hold lines and
 * left-out statements, and those hold places. The helpers join token texts and gather the distinct
 * places behind them.
 */
#include "core/reading/choice_records.hpp"

#include <set>
#include <tuple>

#include "core/json/record.hpp"

namespace lumaro::marking::choice {

using json::field;
using json::Presence;

const json::Record& Place::json_record() {
  // Static, since the caller gets a reference that must outlive the call.
  static const json::Field fields[] = {field<&Place::record>("record"), field<&Place::row>("row"),
                                       field<&Place::rows>("rows")};
  static const json::Record record{"Place", fields};
  return record;
}

const json::Record& LineBox::json_record() {
  static const json::Field fields[] = {field<&LineBox::x>("x"), field<&LineBox::y>("y"), field<&LineBox::w>("w"),
                                       field<&LineBox::h>("h")};
  static const json::Record record{"LineBox", fields};
  return record;
}

const json::Record& ChosenLine::json_record() {
  // A missing box keeps its key with null, while a missing check drops its key altogether.
  static const json::Field fields[] = {
      field<&ChosenLine::text>("text"),
      field<&ChosenLine::joined>("joined"),
      field<&ChosenLine::from>("from"),
      field<&ChosenLine::confidence>("confidence"),
      field<&ChosenLine::box>("box", Presence::NullWhenAbsent),
      field<&ChosenLine::kind>("kind"),
      field<&ChosenLine::check>("check", Presence::OmitWhenAbsent),
  };
  static const json::Record record{"ChosenLine", fields};
  return record;
}

const json::Record& LeftOut::json_record() {
  static const json::Field fields[] = {field<&LeftOut::text>("text"), field<&LeftOut::why>("why"),
                                       field<&LeftOut::from>("from")};
  static const json::Record record{"LeftOut", fields};
  return record;
}

const json::Record& Exercise::json_record() {
  static const json::Field fields[] = {field<&Exercise::label>("label"), field<&Exercise::lines>("lines"),
                                       field<&Exercise::leftOut>("leftOut")};
  static const json::Record record{"Exercise", fields};
  return record;
}

const json::Record& Chosen::json_record() {
  static const json::Field fields[] = {
      field<&Chosen::rules>("rules"),
      field<&Chosen::unread>("unread"),
      field<&Chosen::exercises>("exercises"),
      field<&Chosen::drawings>("drawings", Presence::OmitWhenDefault),
  };
  static const json::Record record{"Chosen", fields};
  return record;
}

std::string Statement::text(const std::vector<Token>& tokens) {
  std::string out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0) out += ' ';
    out += tokens[i].text;
  }
  return out;
}

std::vector<Place> places(const std::vector<Token>& tokens) {
  std::vector<Place> kept;
  // A long statement (a chain joined over many rows) looks its places up in
  // a set, so that it costs no more than its length.
  if (tokens.size() > 32) {
    // Place defines equality but no ordering, so the set compares a tuple of its fields. A field
    // added to Place must join this tuple, or long statements would merge places that the short
    // path keeps apart.
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>> seen;
    for (const Token& token : tokens)
      if (seen.emplace(token.place.record, token.place.row, token.place.rows).second) kept.push_back(token.place);
    return kept;
  }
  // Up to 32 tokens, a scan of the kept places suffices: (0,1,1), (0,1,1), (2,1,3) gives (0,1,1),
  // (2,1,3).
  for (const Token& token : tokens) {
    bool seen = false;
    for (const Place& place : kept) seen = seen || place == token.place;
    if (!seen) kept.push_back(token.place);
  }
  return kept;
}

}  // namespace lumaro::marking::choice
