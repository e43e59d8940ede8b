/*
 * Interprets a port's device name by its prefix and turns it into a device object, a display text
 * or a full path. KindOfName makes the choice, and both MakeSerialDevice and DescribePort use the
 * kind and the remaining text it returns. ListSerialDevices works separately: it reads two folders
 * through the same sorted, fixed-size NameList and prints what their links point to.
 */
#include "platform/port_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/socket_device.h"
#include "platform/telnet_device.h"

namespace peliotre {

namespace {

bool StartsWith(const char* text, const char* start) { return std::strncmp(text, start, std::strlen(start)) == 0; }

constexpr const char* kByIdFolder = "/dev/serial/by-id";

// The names of a folder's entries that pass keep, sorted; at most kMost.
struct NameList {
  static constexpr int kMost = 128;
  struct Name {
    char text[NAME_MAX + 1];
  };
  Name names[kMost];
  int count = 0;
};

// A folder that cannot be opened gives an empty list, so the caller's loop simply prints nothing.
void ReadFolder(const char* folder, bool (*keep)(const char*), NameList* list) {
  list->count = 0;
  DIR* dir = opendir(folder);
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    // The limit applies before the sort: with more than 128 matches, the order of readdir decides
    // which are kept.
    if (entry->d_name[0] == '.' || !keep(entry->d_name) || list->count == NameList::kMost) continue;
    std::snprintf(list->names[list->count++].text, NAME_MAX + 1, "%s", entry->d_name);
  }
  closedir(dir);
  std::sort(list->names, list->names + list->count,
            [](const NameList::Name& a, const NameList::Name& b) { return std::strcmp(a.text, b.text) < 0; });
}

bool AnyName(const char*) { return true; }

bool SerialTtyName(const char* name) {
  return StartsWith(name, "ttyS") || StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
}

// The driver of a tty class entry, from its device's driver link; empty
// when it has none (a ttyS with no port behind it).
void DriverOf(const char* class_folder, const char* name, char* out, size_t size) {
  char link[PATH_MAX], target[PATH_MAX];
  out[0] = '\0';
  std::snprintf(link, sizeof link, "%s/%s/device/driver", class_folder, name);
  // readlink writes no terminating zero, so one byte of target is held back for it.
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return;
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  const char* base = slash ? slash + 1 : target;
  // A driver name too long for out is cut to size - 1 bytes, leaving room for the zero.
  size_t length = std::min(std::strlen(base), size - 1);
  std::memcpy(out, base, length);
  out[length] = '\0';
}

// A ttyS whose UART type is 0 is a slot the kernel keeps with no UART behind it.
bool EmptySlot(const char* class_folder, const char* name) {
  if (!StartsWith(name, "ttyS")) return false;
  char path[PATH_MAX];
  std::snprintf(path, sizeof path, "%s/%s/type", class_folder, name);
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  int type = -1;
  // Only a type that reads as 0 marks the slot empty; a missing or unreadable file keeps the entry
  // in the listing.
  bool empty = std::fscanf(file, "%d", &type) == 1 && type == 0;
  std::fclose(file);
  return empty;
}

}  // namespace

PortKind KindOfName(const char* name, const char** rest) {
  struct Scheme {
    const char* prefix;
    PortKind kind;
  };
  static constexpr Scheme kSchemes[] = {
      {"rfc2217://", PortKind::kRfc2217}, {"tcp://", PortKind::kTcp}, {"unix:", PortKind::kUnix}};
  for (const Scheme& scheme : kSchemes) {
    if (StartsWith(name, scheme.prefix)) {
      if (rest) *rest = name + std::strlen(scheme.prefix);
      return scheme.kind;
    }
  }
  if (rest) *rest = name;
  return std::strcmp(name, "loopback") == 0 ? PortKind::kLoopback : PortKind::kTty;
}

bool IsNetworkKind(PortKind kind) {
  return kind == PortKind::kRfc2217 || kind == PortKind::kTcp || kind == PortKind::kUnix;
}

const char* KindWord(PortKind kind) {
  switch (kind) {
    case PortKind::kRfc2217: return "rfc2217";
    case PortKind::kTcp: return "tcp";
    case PortKind::kUnix: return "unix";
    case PortKind::kLoopback: return "loopback";
    case PortKind::kTty: break;
  }
  return "tty";
}

void ExpandByIdName(const char* name, char* out, size_t size) {
  // The plain copy comes first, so each early return and a failed stat leave a usable name in out.
  std::snprintf(out, size, "%s", name);
  if (!name[0] || std::strchr(name, '/') || std::strchr(name, ':') || std::strcmp(name, "none") == 0 ||
      std::strcmp(name, "loopback") == 0)
    return;
  char path[PATH_MAX];
  std::snprintf(path, sizeof path, "%s/%s", kByIdFolder, name);
  struct stat info {};
  // stat follows the link, so a by-id entry whose device is gone leaves the name unexpanded.
  if (stat(path, &info) == 0) std::snprintf(out, size, "%s", path);
}

std::unique_ptr<SerialDevice> MakeSerialDevice(const char* name) {
  const char* rest = name;
  switch (KindOfName(name, &rest)) {
    case PortKind::kLoopback: return std::make_unique<LoopbackDevice>();
    case PortKind::kRfc2217: return std::make_unique<TelnetDevice>(rest);
    case PortKind::kTcp: return std::make_unique<SocketDevice>(StreamConnection::Kind::kTcp, rest);
    case PortKind::kUnix: return std::make_unique<SocketDevice>(StreamConnection::Kind::kUnix, rest);
    case PortKind::kTty: break;
  }
  return std::make_unique<TtyDevice>(name);
}

void DescribePort(const char* name, char* text, size_t size) {
  const char* rest = name;
  PortKind kind = KindOfName(name, &rest);
  // For example, "unix:/tmp/line" is shown as "unix /tmp/line".
  if (IsNetworkKind(kind)) {
    std::snprintf(text, size, "%s %s", KindWord(kind), rest);
  } else {
    std::snprintf(text, size, "%s", name);
  }
}

void ListSerialDevices(std::FILE* out, const char* by_id_folder, const char* class_folder) {
  NameList list;
  ReadFolder(by_id_folder, AnyName, &list);
  for (int i = 0; i < list.count; ++i) {
    char link[PATH_MAX], target[PATH_MAX];
    std::snprintf(link, sizeof link, "%s/%s", by_id_folder, list.names[i].text);
    ssize_t n = readlink(link, target, sizeof target - 1);
    // A failed readlink returns -1, which becomes an empty target here instead of an index before
    // the array.
    target[n > 0 ? n : 0] = '\0';
    // Only the last part of the link target is used: "../../ttyUSB0" is printed as "/dev/ttyUSB0".
    const char* base = std::strrchr(target, '/');
    std::fprintf(out, "%s -> /dev/%s\n", link, base ? base + 1 : target);
  }
  ReadFolder(class_folder, SerialTtyName, &list);
  for (int i = 0; i < list.count; ++i) {
    char driver[NAME_MAX + 1];
    DriverOf(class_folder, list.names[i].text, driver, sizeof driver);
    // The driver test comes first, so the type file is opened only for entries that have a driver.
    if (!driver[0] || EmptySlot(class_folder, list.names[i].text)) continue;
    std::fprintf(out, "/dev/%s %s\n", list.names[i].text, driver);
  }
}

}  // namespace peliotre
