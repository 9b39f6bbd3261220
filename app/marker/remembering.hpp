// A channel to a scratch service that answers the marker's questions from the
// service's memo when the same question was asked before of a notebook in the
// same state.
//
// A question ("run_math_operation") changes nothing and its answer depends
// only on the question and the scratch notebook it is asked of; that notebook
// is made fresh for every marking and changes only by the commands the marker
// sends it. So the notebook's state is named by the list of every command sent
// to it before the question (with the outcome of each), and a page marked
// again with one more line asks, for every line above the new one, exactly the
// questions it asked before, of notebooks with exactly the same history.
//
// Identifiers the notebook makes (notebook, items, versions, drafts, batches,
// steps, contexts, scopes) differ from one notebook to the next. The channel
// writes each one, wherever it stands (in a value or inside a text such as a
// symbol's id "<scope>:x"), as its place in the order the marker first sent
// it, both in the history and in a kept answer; an answer found again gets
// this notebook's identifiers back in those places. An answer that names an
// identifier the marker never sent (nor the item's own context and scope) is
// not kept, nor one that holds the marker's placeholder character itself.
//
// Keys: the digest (SHA-256) of the history so far, then the question as
// written with its identifiers replaced. Only answers are kept, never
// failures; every other command goes to the scratch service as it came.
//
// An Engine awaits each command before the next, so the channel's state is
// used by one command at a time.
#pragma once

#include <memory>

#include "app/marker/engine.hpp"
#include "app/runtime/memo.hpp"

namespace lumaro::service::marker {

Send remembering(Send inner, std::shared_ptr<Memo> memo);

}  // namespace lumaro::service::marker
