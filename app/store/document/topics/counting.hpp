// The counting investigation tables of the notebook database (schema step 12).
//
// Counting context versions are immutable rows; the counting view state is one row
// per notebook. The step creates both tables and the context index and records
// version 12 in one IMMEDIATE transaction, once: from version 12 on it runs
// nothing. Its tables are created without IF NOT EXISTS, so a store that holds
// one of them below version 12 fails the step rather than passing it silently.
// Its view is saved by "set_counting_view"; its entry points are those of
// topic_tables.hpp.
#pragma once

#include "app/store/document/topics/topic_tables.hpp"

namespace lumaro::store::counting {

LUMARO_TOPIC_TABLES(lumaro::foundation::counting::CountingContext)

}  // namespace lumaro::store::counting
