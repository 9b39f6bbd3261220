// The integer investigation tables of the notebook database (schema step 11).
//
// Integer context versions are immutable rows; the integer view state is one row
// per notebook. The step creates both tables and the context index and records
// version 11 in one IMMEDIATE transaction, once: from version 11 on it runs
// nothing. Its tables are created without IF NOT EXISTS, so a store that holds
// one of them below version 11 fails the step rather than passing it silently.
// Its view is saved by "set_integer_view" (its items are the Numbers items);
// its entry points are those of topic_tables.hpp.
#pragma once

#include "app/store/document/topics/topic_tables.hpp"

namespace lumaro::store::integers {

LUMARO_TOPIC_TABLES(lumaro::foundation::integers::IntegerContext)

}  // namespace lumaro::store::integers
