#pragma once
// Timestamp records beside the log: one line each, after a header naming the
// format, "OFFSET PORT DIRECTION MILLISECONDS": OFFSET the log's size when
// the record was made, PORT COM1 or COM2, DIRECTION "in" for a received byte
// after at least 50 ms of quiet on its port (the first byte too) and "out"
// for a typed line sent (Enter), MILLISECONDS the wall clock since 1970.
// Records are kept while the log is open, as their offsets point into it.
#include <cstdint>
#include <string>

namespace peliotre {

struct System;

inline constexpr uint64_t kQuietMillis = 50;
inline constexpr char kTimestampHeader[] = "# peliotre timestamps 1: log-offset port direction epoch-ms\n";

// Opens (appending to) or creates the record file; false with the reason.
bool OpenTimestampFile(System& system, const char* path, std::string* error);
// A received byte of the port, before it goes to the log.
void StampReceivedByte(System& system, int port);
// A typed line went out on the current port.
void StampTypedLine(System& system);

// The tool: prints the log with the time of each record at the start of the
// line it falls in ("out" records as a line of their own). 0 done, 2 when a
// file cannot be read or the records are not in this format.
int ShowTimestamps(const char* log_path, const char* records_path, std::string* out, std::string* error);

}  // namespace peliotre
