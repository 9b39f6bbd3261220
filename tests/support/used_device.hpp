// A device used before, as the account tests find it: its store (with its
// journals) and a kept state in the data folder, and another account known
// here but not signed in.
#pragma once

#include <filesystem>

#include "tests/support/temp_dir.hpp"

namespace lumaro::testing {

inline void used_device(const std::filesystem::path& data) {
  // The other account's folder: the register lists only accounts it finds.
  std::filesystem::create_directories(data / "accounts" / "acct-0");
  write_text(data / "notebooks.sqlite3", "main");
  write_text(data / "notebooks.sqlite3-wal", "wal");
  write_text(data / "notebooks.sqlite3-shm", "shm");
  write_text(data / "account.json", R"({"session":null,"contact":null,"locale":"pt-PT"})");
  write_text(data / "accounts" / "known.json",
             R"({"current":null,"accounts":[{"id":"acct-0","shown":"x","digest":"","pages":3,"used":7}]})");
}

}  // namespace lumaro::testing
