#pragma once
#include <optional>

namespace talomir::store {

class Connection;

// What tells one state of a connection's file from another: which file it is
// (device, inode), its size and time of change, and the counter every commit moves
// in its header. Null for a file in memory or without a header yet.
struct FileState {
  unsigned long long device = 0, inode = 0;
  long long size = 0, modified = 0;  // nanoseconds
  long long counter = 0;
  bool operator==(const FileState&) const = default;
};
std::optional<FileState> fileState(Connection& c);

// The header's commit counter alone, read without a lock: equal to an earlier one
// only when nobody committed to the file in between.
std::optional<long long> changeCounter(Connection& c);

}  // namespace talomir::store
