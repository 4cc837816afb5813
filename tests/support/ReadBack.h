// Stored rows read back for a test's checks: copies taken through the table
// layer, leaving the reading thread's buffer and open tables as they were, so a
// check never changes what the program under test goes on with.
#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/store/Record.h"

namespace talomir {
class Thread;
}

namespace talomir::readback {

using Fill = std::function<void(Record&)>;

// The stored row of `table` whose key `key` (its index, or its name such as
// "PRE04") holds the values `fill` sets; none when there is no such row. The table
// is opened around the read (a table open already stays open).
std::optional<Record> fetch(Thread& t, const QString& table, int key, const Fill& fill);
std::optional<Record> fetch(Thread& t, const QString& table, const char* keyName, const Fill& fill);

// Every live row of `table` in the order of key `key`; none when the table does
// not open. Without a thread: read on one of its own, as another station sees them.
std::vector<Record> rows(Thread& t, const QString& table, int key = 0);
std::vector<Record> rows(const QString& table, int key = 0);

// How many live rows `table` holds; -1 when it does not open.
long long rowCount(Thread& t, const QString& table);
long long rowCount(const QString& table);

}  // namespace talomir::readback
