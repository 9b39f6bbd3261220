// The store's own schema texts: the first full schema (version 2) and the
// request indexes made at every opening. Later versions belong to the store
// modules that own their tables.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumaro::store {

// The schema version a store is brought to at opening.
inline constexpr std::uint32_t kSchemaVersion = 16;

// The nine core tables and their four indexes, run unchanged on an empty file
// as one IMMEDIATE transaction that ends by recording version 2.
inline constexpr std::string_view kVersion2Schema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE notebooks(id TEXT PRIMARY KEY,title TEXT NOT NULL,revision INTEGER NOT NULL,"
    "current_source_id TEXT REFERENCES sources(id) DEFERRABLE INITIALLY DEFERRED,"
    "current_math_id TEXT REFERENCES mathematics(id) DEFERRABLE INITIALLY DEFERRED,updated_at TEXT NOT NULL);"
    "CREATE TABLE strokes(notebook_id TEXT NOT NULL REFERENCES notebooks(id),id TEXT NOT NULL,data TEXT NOT NULL,"
    "PRIMARY KEY(notebook_id,id));"
    "CREATE TABLE sources(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),data TEXT NOT NULL,"
    "ordinal INTEGER NOT NULL);"
    "CREATE TABLE candidates(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "source_id TEXT NOT NULL REFERENCES sources(id),data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE mathematics(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE messages(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "math_id TEXT REFERENCES mathematics(id),request_id TEXT NOT NULL,data TEXT NOT NULL,ordinal INTEGER NOT NULL);"
    "CREATE TABLE commands(id TEXT PRIMARY KEY,notebook_id TEXT REFERENCES notebooks(id),"
    "payload_hash TEXT NOT NULL,result TEXT NOT NULL);"
    "CREATE TABLE drafts(notebook_id TEXT PRIMARY KEY REFERENCES notebooks(id),expression TEXT NOT NULL);"
    "CREATE TABLE requests(id TEXT PRIMARY KEY,notebook_id TEXT NOT NULL REFERENCES notebooks(id),"
    "kind TEXT NOT NULL,source_id TEXT REFERENCES sources(id),math_id TEXT REFERENCES mathematics(id),"
    "source_hash TEXT,status TEXT NOT NULL,metadata TEXT);"
    "CREATE INDEX sources_book ON sources(notebook_id,ordinal);"
    "CREATE INDEX math_book ON mathematics(notebook_id,ordinal);"
    "CREATE INDEX messages_book ON messages(notebook_id,ordinal);"
    "CREATE INDEX candidates_source ON candidates(notebook_id,source_id,ordinal);"
    "PRAGMA user_version=2; COMMIT;";

inline constexpr std::string_view kRequestIndexes =
    "CREATE INDEX IF NOT EXISTS requests_source ON requests(notebook_id,kind,source_id);"
    "CREATE INDEX IF NOT EXISTS requests_status ON requests(notebook_id,kind,status);";

// The tables every store from version 1 on holds, in the order they are checked.
inline constexpr std::string_view kCoreTables[] = {"notebooks", "strokes",  "sources",
                                                   "candidates", "mathematics", "messages",
                                                   "commands",  "drafts",   "requests"};

}  // namespace lumaro::store
