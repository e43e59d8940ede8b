/*
 * Carries out DOS file calls on the host's file system. Each name passes through HostPath and
 * Resolve, which turn a DOS path into a host path and find existing entries whatever their letter
 * case. Handles are plain file descriptors, and failures come back as -1 or false. A search reads
 * the directory once in FindFirst, which keeps the sorted names in the caller's record, and
 * FindNext then hands them out one at a time. File times are converted between Unix seconds and
 * the packed DOS words in local time.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace peliotre {
namespace {

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Matches one part (base or extension) with DOS rules.
bool MatchPart(const char* pattern, size_t pattern_length, const char* name, size_t name_length) {
  size_t p = 0, n = 0;
  while (p < pattern_length) {
    char c = pattern[p];
    // The rest of the pattern part is not looked at, so "A*B" also matches "AXC".
    if (c == '*') return true;
    if (c == '?') {
      if (n < name_length) ++n;  // "?" also matches nothing at the end
      ++p;
      continue;
    }
    if (n >= name_length || Upper(c) != Upper(name[n])) return false;
    ++p;
    ++n;
  }
  return n == name_length;
}

// The last dot divides the name: "a.tar.gz" gives a base of 5 characters and the extension "gz".
// Nothing is copied: the extension points into the name, and the base is known only by its length.
void SplitName(const char* name, size_t* base_length, const char** extension, size_t* extension_length) {
  size_t length = std::strlen(name);
  const char* dot = std::strrchr(name, '.');
  if (!dot || dot == name) {  // ".profile" has no extension in DOS terms
    *base_length = length;
    *extension = name + length;
    *extension_length = 0;
    return;
  }
  *base_length = static_cast<size_t>(dot - name);
  *extension = dot + 1;
  *extension_length = length - *base_length - 1;
}

// "LOG/A.TXT" gives "LOG", "/A.TXT" gives "/", and a bare name gives the current directory.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file whose permission bits grant no write is read-only for DOS, even
// to a process (such as root) that the kernel would let write it.
bool IsReadOnlyFile(const std::string& path) {
  struct stat info;
  // A missing file counts as not read-only, so that Create can go on to make it.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

}  // namespace

bool HasWildcard(const char* name) { return std::strpbrk(name, "*?") != nullptr; }

bool DosWildcardMatch(const char* pattern, const char* name) {
  size_t pattern_base, name_base, pattern_ext_length, name_ext_length;
  const char *pattern_ext, *name_ext;
  SplitName(pattern, &pattern_base, &pattern_ext, &pattern_ext_length);
  SplitName(name, &name_base, &name_ext, &name_ext_length);
  // "*" alone (no dot) matches every name, as users of Linux shells expect.
  bool pattern_has_dot = std::strchr(pattern, '.') != nullptr;
  // Without a dot the pattern is held against the whole name, extension included: "READ*" matches
  // "readme.txt", but "README" does not. With a dot the parts are matched separately, so "*.*"
  // also takes a name that has no extension.
  if (!pattern_has_dot) return MatchPart(pattern, pattern_base, name, std::strlen(name));
  return MatchPart(pattern, pattern_base, name, name_base) &&
         MatchPart(pattern_ext, pattern_ext_length, name_ext, name_ext_length);
}

std::string DosFiles::HostPath(const char* dos_name) const {
  std::string name(dos_name ? dos_name : "");
  // The drive letter is dropped, not mapped: C:\LOG\A.TXT becomes /LOG/A.TXT, looked up from the
  // host's root, while C:A.TXT is relative to the base directory.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name.erase(0, 2);
  std::replace(name.begin(), name.end(), '\\', '/');
  return Resolve(name);
}

// Builds the path part by part, since a directory's real spelling must be known before the next
// part can be looked up in it. An exact name wins; otherwise the first entry equal but for case is
// taken. A part found nowhere stays as typed, which gives a new file its name.
std::string DosFiles::Resolve(const std::string& path) const {
  std::string resolved;
  size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    resolved.push_back('/');
    start = 1;
  } else if (!base_.empty()) {
    resolved = base_;
    if (resolved.back() != '/') resolved += '/';
  }
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    // Doubled slashes are skipped, and an empty part at the end finishes the path.
    if (part.empty()) {
      if (end == path.size()) break;
      continue;
    }
    std::string candidate = resolved + part;
    struct stat info;
    // lstat also accepts a symbolic link whose target is gone, so its exact name is kept.
    if (part != "." && part != ".." && lstat(candidate.c_str(), &info) != 0) {
      std::string directory = resolved.empty() ? "." : resolved;
      if (DIR* dir = opendir(directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
          if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            candidate = resolved + entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
    }
    resolved = candidate;
    if (end < path.size()) resolved += '/';
  }
  return resolved;
}

int DosFiles::Create(const char* name, uint8_t attributes) {
  mode_t mode = (attributes & dos_attribute::kReadOnly) ? 0444 : 0666;
  std::string path = HostPath(name);
  // Must come before open, whose O_TRUNC would empty the file, and which would let root through.
  if (IsReadOnlyFile(path)) return -1;  // DOS: access denied
  return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
}

int DosFiles::Open(const char* name, uint8_t access_mode) {
  // Keeps open files from being inherited by a shell that the child runner executes.
  int flags = O_CLOEXEC;
  // Only the low two bits count; 2 and 3 both open for reading and writing.
  switch (access_mode & 3) {
    case 0: flags |= O_RDONLY; break;
    case 1: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
  }
  std::string path = HostPath(name);
  struct stat info;
  // The host would open a directory for reading, so it has to be refused here.
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return -1;  // DOS opens no directories
  if ((access_mode & 3) != 0 && IsReadOnlyFile(path)) return -1;
  return open(path.c_str(), flags);
}

bool DosFiles::Close(int handle) { return handle >= 0 && close(handle) == 0; }

// An interrupted call is repeated. The result may be less than count, is 0 at the end of the file
// and -1 on failure.
long DosFiles::Read(int handle, void* buffer, unsigned count) {
  ssize_t got;
  do got = read(handle, buffer, count); while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

// Only an interrupted call is repeated, not a partial one: the caller must compare the result with
// count.
long DosFiles::Write(int handle, const void* buffer, unsigned count) {
  ssize_t put;
  do put = write(handle, buffer, count); while (put < 0 && errno == EINTR);
  return static_cast<long>(put);
}

// Returns the new position from the start, so mode 2 with offset 0 gives the file's size. Modes
// other than 0 and 1 count from the end.
int64_t DosFiles::Seek(int handle, int mode, int64_t offset) {
  int whence = mode == 0 ? SEEK_SET : mode == 1 ? SEEK_CUR : SEEK_END;
  off_t position = lseek(handle, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<int64_t>(position);
}

bool DosFiles::Delete(const char* name) {
  std::string path = HostPath(name);
  struct stat info;
  // unlink asks for write permission on the directory, not on the file, so a read-only file must
  // be refused here.
  if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode) || IsReadOnlyFile(path)) return false;
  return unlink(path.c_str()) == 0;
}

bool DosFiles::Rename(const char* old_name, const char* new_name) {
  std::string target = HostPath(new_name);
  // The host's rename would silently replace the target. As names are found without regard to
  // case, a change of case alone is refused too.
  if (access(target.c_str(), F_OK) == 0) return false;  // DOS never renames over a file
  return rename(HostPath(old_name).c_str(), target.c_str()) == 0;
}

bool DosFiles::MakeDirectory(const char* name) { return mkdir(HostPath(name).c_str(), 0777) == 0; }

bool DosFiles::Exists(const char* name) const { return access(HostPath(name).c_str(), F_OK) == 0; }

bool DosFiles::IsRegularFile(const char* name) const {
  struct stat info;
  return stat(HostPath(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Compares device and inode, so two spellings or links that lead to one file count as the same.
// Both must exist.
bool DosFiles::SameFile(const char* first, const char* second) const {
  struct stat a, b;
  if (stat(HostPath(first).c_str(), &a) != 0 || stat(HostPath(second).c_str(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool DosFiles::GetFileDateTime(int handle, uint16_t* date, uint16_t* time) {
  struct stat info;
  if (fstat(handle, &info) != 0) return false;
  ToDosDateTime(info.st_mtime, date, time);
  return true;
}

bool DosFiles::SetFileDateTime(int handle, uint16_t date, uint16_t time) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(FromDosDateTime(date, time));
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return futimens(handle, times) == 0;
}

// Counts the blocks open to ordinary users, without those reserved for root. A failed query gives
// 0, the same as a full disk.
uint64_t DosFiles::FreeSpace() const {
  struct statvfs info;
  if (statvfs(base_.empty() ? "." : base_.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool DosFiles::FindFirst(const char* pattern, uint8_t attributes, FindRecord* record) {
  std::string path = HostPath(pattern);
  std::string directory = DirectoryOf(path);
  std::string name_pattern = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // Cleared before the directory is opened, so that FindNext after a failed search finds nothing
  // old.
  record->matches.clear();
  record->next = 0;
  record->directory = directory;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!DosWildcardMatch(name_pattern.c_str(), entry->d_name)) continue;
    std::string full = directory + "/" + entry->d_name;
    struct stat info;
    if (stat(full.c_str(), &info) != 0) continue;
    bool is_directory = S_ISDIR(info.st_mode);
    // DOS reports directories only when asked for them.
    if (is_directory && !(attributes & dos_attribute::kDirectory)) continue;
    // Devices, pipes and sockets are left out.
    if (!is_directory && !S_ISREG(info.st_mode)) continue;
    record->matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  // readdir gives no fixed order. Sorting is by byte value, so capitals come before small letters.
  std::sort(record->matches.begin(), record->matches.end());
  return FindNext(record);
}

bool DosFiles::FindNext(FindRecord* record) {
  while (record->next < record->matches.size()) {
    // The index moves on before the checks, so an entry deleted since FindFirst is passed over
    // once and the loop ends.
    const std::string& name = record->matches[record->next++];
    struct stat info;
    std::string full = record->directory + "/" + name;
    if (stat(full.c_str(), &info) != 0) continue;
    record->name = name;
    // The size field has 32 bits; a larger file reports 4294967295.
    record->size = info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
    record->attribute = S_ISDIR(info.st_mode) ? dos_attribute::kDirectory : dos_attribute::kArchive;
    if (access(full.c_str(), W_OK) != 0 || IsReadOnlyFile(full)) record->attribute |= dos_attribute::kReadOnly;
    ToDosDateTime(info.st_mtime, &record->date, &record->time);
    return true;
  }
  return false;
}

void ToDosDateTime(int64_t unix_seconds, uint16_t* date, uint16_t* time) {
  time_t seconds = static_cast<time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  // Seven bits hold the years 1980 to 2107. Only the year is clamped: 5 March 1975 becomes 5 March
  // 1980. As an example of the packing, 22 December 2026 gives 46 << 9 | 12 << 5 | 22 = 23958.
  int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
  *date = static_cast<uint16_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  *time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

// Seconds are stored halved, so 45 is kept as 22 and comes back as 44. Fields out of range are
// carried over by mktime: a zero date becomes 30 November 1979.
int64_t FromDosDateTime(uint16_t date, uint16_t time) {
  std::tm tm{};
  tm.tm_year = (date >> 9) + 80;
  tm.tm_mon = ((date >> 5) & 15) - 1;
  tm.tm_mday = date & 31;
  tm.tm_hour = time >> 11;
  tm.tm_min = (time >> 5) & 63;
  tm.tm_sec = (time & 31) * 2;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

}  // namespace peliotre
