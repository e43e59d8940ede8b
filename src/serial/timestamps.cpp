/*
 * Notes when bytes came in or typed lines went out beside a running log, and later merges those
 * times into the log's text. While the log and the record file are both open, a received byte
 * after a quiet, or a typed line, appends one record holding the log offset of that moment.
 * Afterwards ShowTimestamps reads both files whole, parses the records and walks them beside the
 * log's lines, matching the two by offset alone.
 */
#include "serial/timestamps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/file_slots.h"
#include "core/system.h"

namespace peliotre {
namespace {

void WriteRecord(System& system, int port, const char* direction) {
  TimestampRecords& records = system.log.timestamps;
  uint32_t offset = system.slots.Seek(slot::kLog, 1, 0);
  // The longest record is 41 characters: a 10-digit offset, COM2, "out", 20 digits of time, three
  // spaces and the LF.
  char line[80];
  int length = std::snprintf(line, sizeof line, "%" PRIu32 " COM%d %s %" PRIu64 "\n", offset, port + 1, direction,
                             system.platform.clock.EpochMillis());
  // One write a record: a record is never half there.
  if (length > 0 && ::write(records.fd, line, static_cast<size_t>(length)) != length) {
    ::close(records.fd);
    // Both Stamp functions return at once on a negative descriptor, so one failed write ends the
    // recording until a file is opened again.
    records.fd = -1;
  }
}

struct Record {
  uint64_t offset;
  int port;
  bool out;
  uint64_t millis;
};

bool ReadWhole(const char* path, std::string* text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream content;
  content << file.rdbuf();
  *text = content.str();
  return true;
}

bool ParseRecords(const std::string& text, std::vector<Record>* records, std::string* error) {
  if (text.compare(0, std::strlen(kTimestampHeader), kTimestampHeader) != 0) {
    *error = "not a peliotre timestamp file (no header line)";
    return false;
  }
  std::istringstream lines(text.substr(std::strlen(kTimestampHeader)));
  std::string line;
  for (int number = 2; std::getline(lines, line); ++number) {
    Record record{};
    char port[8] = "", direction[8] = "";
    if (std::sscanf(line.c_str(), "%" SCNu64 " %7s %7s %" SCNu64, &record.offset, port, direction, &record.millis) != 4 ||
        (std::strcmp(port, "COM1") != 0 && std::strcmp(port, "COM2") != 0) ||
        (std::strcmp(direction, "in") != 0 && std::strcmp(direction, "out") != 0)) {
      *error = "record " + std::to_string(number) + " is damaged: " + line;
      return false;
    }
    record.port = port[3] - '1';
    record.out = direction[0] == 'o';
    records->push_back(record);
  }
  return true;
}

std::string Stamp(const Record& record) {
  std::time_t seconds = static_cast<std::time_t>(record.millis / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[128];
  std::snprintf(text, sizeof text, "[%04d-%02d-%02d %02d:%02d:%02d.%03u COM%d%s] ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<unsigned>(record.millis % 1000), record.port + 1, record.out ? " out" : "");
  return text;
}

}  // namespace

bool OpenTimestampFile(System& system, const char* path, std::string* error) {
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  size_t header = std::strlen(kTimestampHeader);
  if (info.st_size == 0 && ::write(fd, kTimestampHeader, header) != static_cast<ssize_t>(header)) {
    *error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  system.log.timestamps.fd = fd;
  return true;
}

void StampReceivedByte(System& system, int port) {
  TimestampRecords& records = system.log.timestamps;
  if (records.fd < 0) return;
  uint64_t now = system.platform.clock.EpochMillis();
  // With the last byte at 1000 ms, one at 1049 makes no record and one at 1050 does. The
  // subtraction is unsigned, so a clock set back wraps to a huge gap and counts as quiet.
  bool after_quiet = !records.heard[port] || now - records.last_byte_ms[port] >= kQuietMillis;
  records.heard[port] = true;
  // Updated even while the log is closed, so a log opened in the middle of a burst gets its first
  // record only after the next quiet.
  records.last_byte_ms[port] = now;
  if (after_quiet && system.log.log_open) WriteRecord(system, port, "in");
}

void StampTypedLine(System& system) {
  if (system.log.timestamps.fd < 0 || !system.log.log_open) return;
  // Any value but 1 is recorded as COM1, also when SendToCurrentPort sends to both ports.
  WriteRecord(system, system.options.current_port == 1 ? 1 : 0, "out");
}

int ShowTimestamps(const char* log_path, const char* records_path, std::string* out, std::string* error) {
  std::string log, text;
  if (!ReadWhole(log_path, &log)) {
    *error = std::string("cannot read the log ") + log_path + ": " + std::strerror(errno);
    return 2;
  }
  if (!ReadWhole(records_path, &text)) {
    *error = std::string("cannot read ") + records_path + ": " + std::strerror(errno);
    return 2;
  }
  std::vector<Record> records;
  if (!ParseRecords(text, &records, error)) {
    *error = std::string(records_path) + ": " + *error;
    return 2;
  }
  size_t next = 0;
  for (size_t start = 0; start < log.size();) {
    size_t end = log.find('\n', start);
    // The end is one past the LF. In "ab\ncd\n" the first line covers offsets 0 to 2, so a record
    // at 3 belongs to "cd".
    end = end == std::string::npos ? log.size() : end + 1;
    // The line's first received record gives its time; a typed line sent
    // meanwhile stands on a line of its own before it.
    std::string typed, prefix;
    // The index only moves forward, so each record is used once; further received records within
    // the same line are passed over without being shown.
    for (; next < records.size() && records[next].offset < end; ++next) {
      if (records[next].out)
        typed += Stamp(records[next]) + "(typed line sent)\n";
      else if (prefix.empty())
        prefix = Stamp(records[next]);
    }
    *out += typed + prefix + log.substr(start, end - start);
    start = end;
  }
  // Records at or past the log's end are still listed; the LF keeps them off an unfinished last
  // line.
  if (!log.empty() && log.back() != '\n' && next < records.size()) *out += "\n";
  for (; next < records.size(); ++next)
    *out += Stamp(records[next]) + (records[next].out ? "(typed line sent)\n" : "(received, not in the log)\n");
  return 0;
}

}  // namespace peliotre
