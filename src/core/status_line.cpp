#include "core/status_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system.h"
#include "platform/port_names.h"
#include "serial/line_settings_text.h"

namespace peliotre {
namespace {

constexpr char kKeys[] = "F1 menu  Alt+H help  Ctrl+\\ Z quit";
constexpr char kSeparator[] = " | ";

// The line's pieces in the order they are shown.
enum Piece { kCom1, kCom2, kTarget, kRepeat, kHex, kProgram, kLog, kTransfer, kPieceCount };
// The order in which they claim the room: what changes while one watches
// first, the ports' set-up last.
constexpr Piece kClaimOrder[kPieceCount] = {kTransfer, kProgram, kLog, kTarget, kRepeat, kHex, kCom1, kCom2};

// Room for any piece whole, the longest device path included.
using PieceText = char[320];

// "COM1 /dev/ttyS0 B9600-C8-S1-PNO-XN", a network port by its kind ("COM1
// rfc2217 lab:2001 ..."); the kind stays whole, a long path or address loses
// its beginning.
void ComposePort(const System& system, int port, PieceText& text) {
  const SerialPort& p = system.serial.port[port];
  const char* path = p.device_path[0] ? p.device_path : "none";
  PortKind kind = KindOfName(path, &path);
  const char* kind_word = IsNetworkKind(kind) ? KindWord(kind) : "";
  const char* space = kind_word[0] ? " " : "";
  size_t length = std::strlen(path);
  constexpr size_t kPathShown = 24;
  const char* shown = length > kPathShown ? path + length - kPathShown : path;
  const char* mark = shown == path ? "" : "<";
  if (std::strcmp(path, "none") == 0) {
    std::snprintf(text, sizeof text, "COM%d none", port + 1);
  } else if (!p.present) {
    std::snprintf(text, sizeof text, "COM%d %s%s%s%s absent", port + 1, kind_word, space, mark, shown);
  } else {
    char settings[21] = "B-----";
    BuildStatusString(p.stored, settings);
    settings[18] = 0;
    std::snprintf(text, sizeof text, "COM%d %s%s%s%s %s", port + 1, kind_word, space, mark, shown, settings);
  }
}

// "down NAME 150016/300000 50%": the total where the transfer knows it (a
// send's file, a YMODEM receive's announced size), else the count alone. A
// name too long for room loses its beginning ("<" marks it), or goes
// entirely where even its end leaves too little.
void ComposeTransfer(const TransferState& transfer, int room, PieceText& text) {
  const char* direction = transfer.receive_running ? "down" : "up";
  unsigned long count = transfer.byte_count;
  unsigned long long total = transfer.receive_running ? (transfer.no_size ? 0 : transfer.announced_size)
                                                      : transfer.send.file_size;
  char progress[48];
  if (total == 0) {
    std::snprintf(progress, sizeof progress, "%lu", count);
  } else {
    unsigned long long percent = std::min<unsigned long long>(count * 100ULL / total, 100);
    std::snprintf(progress, sizeof progress, "%lu/%llu %llu%%", count, total, percent);
  }
  constexpr int kShortestName = 8;  // "<" and the name's last characters
  const char* name = transfer.file_name;
  int fixed = static_cast<int>(std::strlen(direction) + std::strlen(progress)) + 2;
  int name_length = static_cast<int>(std::strlen(name));
  if (fixed + name_length <= room) {
    std::snprintf(text, sizeof text, "%s %s %s", direction, name, progress);
  } else if (room - fixed >= kShortestName) {
    std::snprintf(text, sizeof text, "%s <%s %s", direction, name + name_length - (room - fixed - 1), progress);
  } else {
    std::snprintf(text, sizeof text, "%s %s", direction, progress);
  }
}

// room: the width the transfer's piece may take.
void ComposePieces(const System& system, int room, PieceText (&pieces)[kPieceCount]) {
  for (PieceText& piece : pieces) piece[0] = 0;
  ComposePort(system, 0, pieces[kCom1]);
  ComposePort(system, 1, pieces[kCom2]);
  std::snprintf(pieces[kTarget], sizeof pieces[kTarget], "to COM%d", system.options.current_port == 1 ? 2 : 1);
  if (system.options.repeat_on) std::snprintf(pieces[kRepeat], sizeof pieces[kRepeat], "repeat");
  if (system.screen.hex.on) std::snprintf(pieces[kHex], sizeof pieces[kHex], "hex");
  if (system.options.program_running)
    std::snprintf(pieces[kProgram], sizeof pieces[kProgram], "run %s", system.script.loader.program_file_name);
  if (system.log.log_open) std::snprintf(pieces[kLog], sizeof pieces[kLog], "log %s", system.log.log_name);
  if (system.transfer.Runs()) ComposeTransfer(system.transfer, room, pieces[kTransfer]);
}

}  // namespace

void ComposeStatusLine(void* context, char* text, int size) {
  const System& system = *static_cast<const System*>(context);
  const int keys = static_cast<int>(sizeof kKeys) - 1;
  const int separator = static_cast<int>(sizeof kSeparator) - 1;
  const int room = std::max(size - 1 - keys - 2, 0);
  PieceText pieces[kPieceCount];
  ComposePieces(system, room, pieces);
  bool shown[kPieceCount] = {};
  int used = 0;
  for (Piece piece : kClaimOrder) {
    int length = static_cast<int>(std::strlen(pieces[piece]));
    if (length == 0) continue;
    int needed = length + (used > 0 ? separator : 0);
    if (used + needed > room) continue;
    shown[piece] = true;
    used += needed;
  }
  char words[512] = "";
  int length = 0;
  for (int piece = 0; piece < kPieceCount; ++piece) {
    if (!shown[piece]) continue;
    length += std::snprintf(words + length, sizeof words - static_cast<size_t>(length), "%s%s",
                            length > 0 ? kSeparator : "", pieces[piece]);
  }
  int gap = std::max(size - 1 - keys - length, 2);
  std::snprintf(text, static_cast<size_t>(size), "%s%*s%s", words, gap, "", kKeys);
}

}  // namespace peliotre
