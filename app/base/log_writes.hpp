// A file layer under SQLite that hands the write-ahead log to the system in
// one write per commit.
//
// SQLite writes a log frame as two writes, a 24-byte header and then the
// page, so a commit of twenty pages costs forty system calls. This layer wraps
// the platform's default one: for a "-wal" file it gathers consecutive writes
// in memory and writes them as one block when the frame that ends a commit is
// complete, before any other call on that file (a read, a sync, a size, a
// truncation, a lock, a close), at a write that does not follow the gathered
// ones, and before the block would pass 128 KiB. So no other connection can
// be told of a committed frame the file does not hold yet, the connection
// itself reads back what it wrote, and a failed write is reported by the
// commit that made it. Every other file is the default layer's own.
#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace lumaro::base {

// The name of the layer, registered with SQLite on the first call (not as the
// default), for sqlite3_open_v2; null (the default layer) if it could not be
// registered.
const char* log_gathering_vfs();

// How many times this process has synced a write-ahead log through the layer:
// with synchronous=FULL, one per commit. For measurements of what the disk
// is asked to do.
unsigned long long log_syncs();

// What every sync of a write-ahead log through the layer meets before it is
// made, given the log's path: an error it answers takes the sync's place,
// which fails as a flush the disk refused fails (SQLite's I/O error of a
// sync). Tests set one to refuse a chosen flush; an empty one (the default)
// lets every sync through. Answers the one set before.
using LogSyncWatch = std::function<std::error_code(const std::filesystem::path&)>;
LogSyncWatch watch_log_syncs(LogSyncWatch watch);

}  // namespace lumaro::base
