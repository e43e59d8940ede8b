#pragma once
// DOS file services on POSIX files: names as DOS programs write them
// ("C:\DATA\LOG.TXT") reach the file a Linux user expects.
#include <cstdint>
#include <string>
#include <vector>

namespace peliotre {

namespace dos_attribute {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kDirectory = 0x10;
inline constexpr uint8_t kArchive = 0x20;
}  // namespace dos_attribute

// The DOS find-first / find-next transfer area, with the whole Linux name.
struct FindRecord {
  uint8_t attribute = 0;
  uint16_t time = 0;  // DOS packed time: hhhhhmmmmmmsssss (seconds / 2)
  uint16_t date = 0;  // DOS packed date: yyyyyyymmmmddddd (years since 1980)
  uint32_t size = 0;
  std::string name;
  // Search state: the matching names in name order and the next to report.
  std::vector<std::string> matches;
  std::string directory;
  size_t next = 0;
};

// DOS wildcard matching of one name (no directory part): base and extension
// are matched separately, "*" takes the rest of its part, "?" one character
// or nothing at the end of its part; case does not matter.
bool DosWildcardMatch(const char* pattern, const char* name);
bool HasWildcard(const char* name);

class DosFiles {
 public:
  // base: the DOS current directory; empty means the process's own.
  explicit DosFiles(std::string base = {}) : base_(std::move(base)) {}

  // The host path for a DOS name: drive prefix dropped, "\" to "/", and each
  // part found case-insensitively when its exact spelling does not exist.
  std::string HostPath(const char* dos_name) const;

  // Each returns a handle (a descriptor, opened close-on-exec) or -1.
  int Create(const char* name, uint8_t attributes);
  int Open(const char* name, uint8_t access_mode);  // 0 read, 1 write, 2 both
  bool Close(int handle);
  // Bytes moved, or -1 on failure.
  long Read(int handle, void* buffer, unsigned count);
  long Write(int handle, const void* buffer, unsigned count);
  // New position, or -1. mode 0 start, 1 current, 2 end.
  int64_t Seek(int handle, int mode, int64_t offset);
  bool Delete(const char* name);
  bool Rename(const char* old_name, const char* new_name);
  bool MakeDirectory(const char* name);
  // DOS packed date and time of an open file (function 57h).
  bool GetFileDateTime(int handle, uint16_t* date, uint16_t* time);
  bool SetFileDateTime(int handle, uint16_t date, uint16_t time);
  // Free bytes on the drive of the current directory (function 36h).
  uint64_t FreeSpace() const;
  bool Exists(const char* name) const;
  // An existing plain file (links followed): no FIFO, device or directory,
  // whose open or read could block for ever or never end.
  bool IsRegularFile(const char* name) const;

  // Whether two names reach one existing file (names that differ only in
  // case, or paths through different directories).
  bool SameFile(const char* first, const char* second) const;

  // Matching entries in name order; false when none (DOS error 12h).
  bool FindFirst(const char* pattern, uint8_t attributes, FindRecord* record);
  bool FindNext(FindRecord* record);

  const std::string& base() const { return base_; }

 private:
  std::string Resolve(const std::string& path) const;
  std::string base_;
};

// DOS packed date and time from a Unix time in local time, and back.
void ToDosDateTime(int64_t unix_seconds, uint16_t* date, uint16_t* time);
int64_t FromDosDateTime(uint16_t date, uint16_t time);

}  // namespace peliotre
