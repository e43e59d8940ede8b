#include "serial/line_notice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system.h"
#include "screen/video.h"

namespace peliotre {
namespace {

// Written cell by cell, not through the escape-sequence interpreter, so
// that a sequence the peer is in the middle of sending is not disturbed.
void WriteBottomRow(Screen& screen, const char* text, DisplayAttribute attribute) {
  const int row = kScreenRows - 1;
  int column = 0;
  for (; column < kScreenColumns && text[column]; ++column) {
    screen.cells.Write(row, column, Cell{static_cast<uint8_t>(text[column]), attribute});
  }
  for (; column < kScreenColumns; ++column) screen.cells.Write(row, column, Cell{' ', 0x07});
}

// As the system's error messages: red reverse.
DisplayAttribute ErrorAttribute(System& system) {
  return ToDisplayAttribute(system.screen, WithColourNumber(logical::kDefault | logical::kReverse, 2));
}

// Longer than the row: the row takes what fits.
using NoticeText = char[512];

// The path's end, which tells devices apart, with "..." where the start
// was cut; at most room characters.
struct ShortPath {
  char text[kScreenColumns + 1];
};

ShortPath ShortenFromLeft(const char* path, size_t room) {
  ShortPath shortened{};
  room = std::min(room, sizeof shortened.text - 1);
  size_t length = std::strlen(path);
  size_t start = 0;
  char* out = shortened.text;
  if (length > room && room > 3) {
    std::memcpy(out, "...", 3);
    out += 3;
    start = length - (room - 3);
  } else if (length > room) {
    start = length - room;
  }
  std::memcpy(out, path + start, length - start);
  return shortened;
}

// Room left for paths beside the fixed text of the notice.
size_t PathRoom(size_t fixed_length) {
  return fixed_length < kScreenColumns ? kScreenColumns - fixed_length : 0;
}

void FormatOneAbsent(const SerialPort& p, const char* name, NoticeText& text) {
  size_t fixed = static_cast<size_t>(std::snprintf(nullptr, 0, " %s absent: : %s ", name, p.absent_reason));
  ShortPath path = ShortenFromLeft(p.device_path, PathRoom(fixed));
  std::snprintf(text, sizeof text, " %s absent: %s: %s ", name, path.text, p.absent_reason);
}

// The rooms of two paths that share room characters: both whole when they
// fit, else the longer one gives way first. false when either would keep
// fewer than floor characters (or fewer than its whole length).
bool SharePathRoom(size_t length1, size_t length2, size_t room, size_t floor, size_t& room1, size_t& room2) {
  if (room < std::min(length1, floor) + std::min(length2, floor)) return false;
  room1 = length1;
  room2 = length2;
  if (length1 + length2 <= room) return true;
  size_t half = room / 2;
  room1 = length1 <= half ? length1 : std::max(half, room - std::min(length2, room - half));
  room2 = room - room1;
  return true;
}

// The same reason for both ports, said once: " COM1 PATH, COM2 PATH: both
// absent: REASON". false when the paths would keep too little.
bool FormatSameReason(const SerialPort& com1, const SerialPort& com2, size_t floor, NoticeText& text) {
  constexpr const char* kBoth = " COM1 %s, COM2 %s: both absent: %s ";
  if (std::strcmp(com1.absent_reason, com2.absent_reason) != 0) return false;
  size_t fixed = static_cast<size_t>(std::snprintf(nullptr, 0, kBoth, "", "", com1.absent_reason));
  size_t room1 = 0, room2 = 0;
  if (!SharePathRoom(std::strlen(com1.device_path), std::strlen(com2.device_path), PathRoom(fixed), floor, room1,
                     room2))
    return false;
  ShortPath path1 = ShortenFromLeft(com1.device_path, room1);
  ShortPath path2 = ShortenFromLeft(com2.device_path, room2);
  std::snprintf(text, sizeof text, kBoth, path1.text, path2.text, com1.absent_reason);
  return true;
}

// " COM1: PATH: REASON  COM2: PATH: REASON": the paths share what the
// reasons leave; where that is too little they keep their last characters
// and the reasons give way at their end, the longer one first.
void FormatShortWording(const SerialPort& com1, const SerialPort& com2, NoticeText& text) {
  constexpr const char* kShort = " COM1: %s: %.*s  COM2: %s: %.*s ";
  constexpr size_t kFloor = 7;  // "..." and the path's last four characters
  const size_t length1 = std::strlen(com1.device_path), length2 = std::strlen(com2.device_path);
  size_t reason1 = std::strlen(com1.absent_reason), reason2 = std::strlen(com2.absent_reason);
  const size_t fixed = static_cast<size_t>(std::snprintf(nullptr, 0, kShort, "", 0, "", "", 0, ""));
  size_t room1 = 0, room2 = 0;
  if (!SharePathRoom(length1, length2, PathRoom(fixed + reason1 + reason2), kFloor, room1, room2)) {
    room1 = std::min(length1, kFloor);
    room2 = std::min(length2, kFloor);
    size_t reasons = PathRoom(fixed + room1 + room2);
    while (reason1 + reason2 > reasons) {
      if (reason1 >= reason2)
        --reason1;
      else
        --reason2;
    }
  }
  ShortPath path1 = ShortenFromLeft(com1.device_path, room1);
  ShortPath path2 = ShortenFromLeft(com2.device_path, room2);
  std::snprintf(text, sizeof text, kShort, path1.text, static_cast<int>(reason1), com1.absent_reason, path2.text,
                static_cast<int>(reason2), com2.absent_reason);
}

// Both ports absent: one row names both, each notice in its own part with
// its path cut from the left. The full wording first; where the row is too
// short for it, one reason said once for both when they agree, else the
// short wording.
void FormatBothAbsent(const SerialPorts& serial, NoticeText& text) {
  const SerialPort& com1 = serial.port[0];
  const SerialPort& com2 = serial.port[1];
  constexpr const char* kFull = " COM1 absent: %s: %s  COM2 absent: %s: %s ";
  constexpr size_t kFloor = 10;  // "..." and the path's last seven characters
  size_t fixed = static_cast<size_t>(std::snprintf(nullptr, 0, kFull, "", com1.absent_reason, "", com2.absent_reason));
  size_t room1 = 0, room2 = 0;
  if (SharePathRoom(std::strlen(com1.device_path), std::strlen(com2.device_path), PathRoom(fixed), kFloor, room1,
                    room2)) {
    ShortPath path1 = ShortenFromLeft(com1.device_path, room1);
    ShortPath path2 = ShortenFromLeft(com2.device_path, room2);
    std::snprintf(text, sizeof text, kFull, path1.text, com1.absent_reason, path2.text, com2.absent_reason);
    return;
  }
  if (FormatSameReason(com1, com2, kFloor, text)) return;
  FormatShortWording(com1, com2, text);
}

// What the line notices name in full off the screen, where no width cuts
// the path.
void EchoLineNotice(System& system, int port, LineNotice notice) {
  const SerialPort& p = system.serial.port[port & 1];
  const char* name = port == 0 ? "COM1" : "COM2";
  NoticeText text = "";
  switch (notice) {
    case LineNotice::kNone: return;
    case LineNotice::kAbsent:
      std::snprintf(text, sizeof text, "%s absent: %s: %s", name, p.device_path, p.absent_reason);
      break;
    case LineNotice::kGone:
      std::snprintf(text, sizeof text, "%s: line went away (%s), waiting for it", name, p.device_path);
      break;
    case LineNotice::kBack:
      std::snprintf(text, sizeof text, "%s: line is back (%s)", name, p.device_path);
      break;
    case LineNotice::kRemark:
      std::snprintf(text, sizeof text, "%s: %s", name, p.remark);
      break;
  }
  EchoNoticeOffScreen(system, text);
}

}  // namespace

void EchoNoticeOffScreen(System& system, const char* text) {
  if (system.run.screen_shown) return;
  size_t start = 0, end = std::strlen(text);
  while (start < end && text[start] == ' ') ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  // One write per notice, so that lines of other writers never cut into it.
  char line[600];
  std::snprintf(line, sizeof line, "peliotre: %.*s\n", static_cast<int>(end - start), text + start);
  std::fputs(line, stderr);
  std::fflush(stderr);
}

void ShowBottomRowNotice(System& system, const char* text, bool good_news) {
  EchoNoticeOffScreen(system, text);
  DisplayAttribute attribute =
      good_news ? ToDisplayAttribute(system.screen, WithColourNumber(logical::kDefault, 4)) : ErrorAttribute(system);
  WriteBottomRow(system.screen, text, attribute);
}

void ShowFileNotice(System& system, const char* event, const char* name, const char* reason) {
  NoticeText text;
  std::snprintf(text, sizeof text, " %s: %s: %s ", event, name, reason);
  ShowBottomRowNotice(system, text, false);
}

void ShowClosedFileNotice(System& system, const char* what, const char* name, const char* reason) {
  char event[64];
  std::snprintf(event, sizeof event, "%s closed", what);
  ShowFileNotice(system, event, name, reason);
}

void ShowLineNotice(System& system, int port, LineNotice notice) {
  EchoLineNotice(system, port, notice);
  const SerialPort& p = system.serial.port[port & 1];
  const char* name = port == 0 ? "COM1" : "COM2";
  NoticeText text;
  DisplayAttribute attribute = ErrorAttribute(system);
  int length = 0;
  switch (notice) {
    case LineNotice::kNone: return;
    case LineNotice::kAbsent: {
      // Both ports absent: one row names both, so that neither notice hides the other.
      const SerialPort& other = system.serial.port[(port & 1) ^ 1];
      if (!other.present && other.absent_reason[0] != '\0')
        FormatBothAbsent(system.serial, text);
      else
        FormatOneAbsent(p, name, text);
      break;
    }
    case LineNotice::kGone:
      length = std::snprintf(text, sizeof text, " %s: line went away (%s), waiting for it ", name, p.device_path);
      break;
    case LineNotice::kBack:
      length = std::snprintf(text, sizeof text, " %s: line is back (%s) ", name, p.device_path);
      attribute = ToDisplayAttribute(system.screen, WithColourNumber(logical::kDefault, 4));
      break;
    case LineNotice::kRemark:
      length = std::snprintf(text, sizeof text, " %s: %s ", name, p.remark);
      break;
  }
  // A long device path is cut at the screen's width.
  if (length < 0) return;
  WriteBottomRow(system.screen, text, attribute);
}

}  // namespace peliotre
