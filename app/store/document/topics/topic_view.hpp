// What the view states of the investigation topics (counting, whole numbers,
// sequences) share: one JSON object per notebook,
//   {"generation": N, "items": {ITEM ID: ITEM VIEW}, "reviewDraft": ANY},
// saved from a payload that must carry a newer `generation` and may carry a
// `reviewDraft` and one item's view patch (`itemView` for `itemId`). A patch
// is merged member by member into that item's entry, so members it does not
// send keep their stored values.
//
// The steps of a save are one body; what differs between the topics (the
// patch check, which items belong to the topic, the bounds and the words of
// each refusal) is the topic's `Topic`. The counting and integer item views
// are checked key by key against a table of `Key`s; sequences check their
// patches in their own module.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "app/model/error.hpp"
#include "app/store/document/topics/view_state.hpp"
#include "core/json/json.hpp"

namespace lumaro::base {
class Connection;
}

namespace lumaro::foundation {
struct Item;
}

namespace lumaro::store::topic_view {

struct Topic {
  std::string_view write;  // the upsert, ?1 the notebook and ?2 the text
  app::Result<json::Value> (*view)(base::Connection&, std::string_view notebook_id);
  app::Status (*validate)(const json::Value& patch);
  bool (*belongs)(const lumaro::foundation::Item& item);
  std::size_t draft_bound;  // bytes of the review draft's and of the patch's compact text
  std::string_view review_too_large;
  std::string_view item_too_large;
  std::string_view no_document;
  std::string_view not_active;
  std::string_view wrong_item;
  std::string_view not_a_patch;
  std::string_view state_too_large;
};

// Saves a view payload. A payload whose `generation` is not a whole number
// (no fraction or exponent, 0 to 2^64 - 1) is refused with "invalid_request",
// "Qualify this view update with its generation."; one not above the stored
// generation is dropped, whatever else it holds. Nothing is written unless
// every check passes; the whole state is written at the end with one upsert.
app::Result<view_state::Saved> set_view(base::Connection& connection, std::string_view notebook_id,
                                        const json::Value& payload, const Topic& topic);

// The value rules of an item view key.
enum class Rule {
  Calculations,  // at most four objects
  Draft,         // an object of strings, each within the draft bound
  Flag,          // true or false
  Choice,        // one of `choices`
  Bounded,       // a string of at most 128 bytes
  Inputs,        // an object of bounded strings
  Prefix,        // an array of at most 128 elements
  ScrollTop,     // a finite number, not below zero
  Selection,     // null or the topic's selection record
  Typed,         // any value but true, false or a number
};

struct Key {
  std::string_view name;
  Rule rule;
  std::string_view message;  // the refusal of a value the rule does not accept
  std::span<const std::string_view> choices = {};
};

struct Keys {
  std::span<const Key> keys;
  std::string_view not_object;
  std::string_view unknown;
  std::size_t draft_bound;
  // Whether a value other than null reads as the topic's selection record.
  bool (*selection)(const json::Value& value);
};

// Checks an item view patch: an object whose members, visited in ascending
// byte order of their names, are all keys of `keys` with values their rules
// accept. The first refused member decides: "invalid_request" with the key's
// message (an unknown name with `unknown`), or "invalid_data" for a selection
// that does not read.
app::Status check_keys(const json::Value& patch, const Keys& keys);

}  // namespace lumaro::store::topic_view
