// The file commands: download files A to D (written, and A and B captured
// from the lines), upload files A to C (read by lines or blocks), file
// management and directory search, and CLOSE. No file message is ever
// shown: a failure ends the command quietly, closes the file or leaves a
// marker text, as each command says.
#include <cstring>

#include "common/file_slots.h"
#include "common/termination.h"
#include "common/text_ops.h"
#include "core/system.h"
#include "script/commands/argument_cursor.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "serial/log_capture.h"

namespace peliotre {

namespace {

constexpr unsigned kFileNameLimit = 57;
// Like the other name limits, this counts characters without the closing 0, so FINDFF's buffer is
// declared one byte longer.
constexpr unsigned kPatternLimit = 127;
// The blank's index has to stay below 128, so a first name has at most 127 characters and fits a
// buffer of 128 with its 0.
constexpr unsigned kPairSplitLimit = 128;  // the blank must come before this
constexpr unsigned kNewNameLimit = 125;
constexpr unsigned kReadLineLimit = 256;    // FILRDWM
// One less than a 256-byte line buffer, because FILSC puts a 0 behind the line before it matches.
// FILRDWM hands StoreText a length instead and needs no spare byte.
constexpr unsigned kSearchLineLimit = 255;  // FILSC
constexpr unsigned kSkipLineLimit = 255;    // MOVFP
constexpr unsigned kCopyBlock = 1024;
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr unsigned kEntryNameField = 13;
constexpr unsigned kEntrySizeField = 8;

// Returns the memory itself, not a copy: what a handler writes here is at once the script's text.
// The number has to come from a successful ReadStringRef.
uint8_t* StringOf(System& system, uint8_t memory) { return system.script.memories.strings[memory]; }

int DownloadSlot(uint8_t letter) {
  switch (letter) {
    case 'A': return slot::kDownloadA;
    case 'B': return slot::kDownloadB;
    case 'C': return slot::kDownloadC;
    case 'D': return slot::kDownloadD;
    // A negative slot is the sign for an unknown letter; the callers turn it into a command error
    // before any slot is used.
    default: return -1;
  }
}

int UploadSlot(uint8_t letter) {
  switch (letter) {
    case 'A': return slot::kUploadA;
    case 'B': return slot::kUploadB;
    case 'C': return slot::kUploadC;
    default: return -1;
  }
}

// The upload file a command and its B and C variants work on.
int UploadSlotOfCommand(CommandCode code) {
  switch (CommandOf(code).upload) {
    case UploadFile::kA: break;
    case UploadFile::kB: return slot::kUploadB;
    case UploadFile::kC: return slot::kUploadC;
  }
  // File A is also the result for a value outside the three cases, so the function always gives a
  // valid slot.
  return slot::kUploadA;
}

// A letter and its ',' after the code byte: the slot, the cursor on the ','.
int ReadFileLetter(System& system, int (*slot_of)(uint8_t)) {
  // The caller chooses the table: DownloadSlot admits A to D, UploadSlot A to C. The cursor moves
  // only when both the letter and the ',' are right.
  int slot_number = slot_of(ByteAfterCursor(system));
  if (slot_number < 0 || ByteAfterCursor(system, 2) != ',') return -1;
  MoveCursor(system, 2);
  return slot_number;
}

// DOS takes no wildcards in the name of a file to create, open, delete or
// rename: such a name fails as DOS would fail it.
bool DosAccepts(const char* name) { return name[0] != 0 && !HasWildcard(name); }

// A name or pattern after the cursor: '$' and a string memory, or the
// argument text up to ',' (or to its end). The cursor ends on the
// terminator. false: empty, too long, or an unknown memory.
bool ReadNameText(System& system, char* name, unsigned limit, bool stop_at_comma) {
  if (ByteAfterCursor(system) == '$') {
    MoveCursor(system, 1);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return false;
    // The check pass gets an empty name, so the callers never hold an unset buffer.
    name[0] = 0;
    if (Checking(system)) return true;  // the memory's text is known only at run time
    const uint8_t* text = StringOf(system, memory);
    unsigned length = TextLength(text);
    // A text too long for the buffer is refused here, at run time. An empty memory does pass,
    // unlike an empty literal; DosAccepts or FINDFF's own test then makes it do nothing.
    if (length > limit) return false;
    std::memcpy(name, text, length);
    name[length] = 0;
    return true;
  }
  // The cursor still stands before the first character, hence the offset of 1 in each look ahead.
  // It moves once, after the whole name is read.
  unsigned length = 0;
  while (true) {
    uint8_t c = ByteAfterCursor(system, length + 1);
    if (c == 0 || (stop_at_comma && c == ',')) break;
    // Tested after the terminator, so a name of exactly limit characters is accepted: with 57, the
    // 58th character is what fails. The closing 0 then takes the last byte of the buffer.
    if (length == limit) return false;
    name[length++] = static_cast<char>(c);
  }
  name[length] = 0;
  // For "LOG,A" the length is 3 and the cursor moves 4, onto the ','. The option letter is then
  // the byte after the cursor.
  MoveCursor(system, length + 1);
  return length > 0;
}

// FILREN's and FILCOPY's two names, split at the first blank. A literal
// without a usable split is a command error; a memory's text does nothing.
enum class PairResult : uint8_t { kNames, kNothing, kError };

PairResult ReadNamePair(System& system, char* first, char* second) {
  // Zero-filled and one byte longer than a string memory, so that even a completely full memory
  // ends in a 0 here.
  uint8_t text[kStringSize + 1] = {};
  bool literal = ByteAfterCursor(system) != '$';
  if (literal) {
    unsigned n = 0;
    while (n < kStringSize && ByteAfterCursor(system, n + 1) != 0) {
      text[n] = ByteAfterCursor(system, n + 1);
      ++n;
    }
  } else {
    MoveCursor(system, 1);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return PairResult::kError;
    // A memory's content has no meaning in the check pass, so nothing is split and neither name is
    // set. Callers may use the names only after kNames.
    if (Checking(system)) return PairResult::kNothing;
    std::memcpy(text, StringOf(system, memory), kStringSize);
  }
  // The scan starts at 1 because a blank in first place is refused below. For "OLD.TXT NEW.TXT" it
  // stops at 7, the rest is 7 characters long, and the names are "OLD.TXT" and "NEW.TXT".
  unsigned blank = 1;
  while (blank < kPairSplitLimit && text[blank] != 0 && text[blank] != ' ') ++blank;
  unsigned rest = TextLength(text + blank + (text[blank] == ' ' ? 1 : 0));
  // An empty second name, as in "OLD.TXT ", still counts as usable; DosAccepts refuses it later,
  // so the command does nothing and reports no error.
  bool usable = text[0] != ' ' && blank < kPairSplitLimit && text[blank] == ' ' && rest <= kNewNameLimit;
  if (!usable) return literal ? PairResult::kError : PairResult::kNothing;
  std::memcpy(first, text, blank);
  first[blank] = 0;
  std::memcpy(second, text + blank + 1, rest);
  second[rest] = 0;
  return PairResult::kNames;
}

// --- Reading upload files ---------------------------------------------------

enum class LineEnd : uint8_t { kLine, kEndOfFile, kFailed };

// One line by the line rules, one byte per read: LF skipped, CR ends the
// line, 1Ah or the end ends the file, a line cut after limit characters.
LineEnd ReadUploadLine(System& system, int slot_number, uint8_t* line, unsigned limit, unsigned* length) {
  // FILRDWM and FILSC both read through here. The file position is the only state kept between
  // calls, so a line cut at the limit goes on as the next line.
  FileSlots& slots = system.slots;
  unsigned n = 0;
  while (n < limit) {
    uint8_t byte = 0;
    if (slots.Read(slot_number, &byte, 1) != 1) {
      // A read that brings no byte can mean the end or an error, and only LastReadFailed tells
      // them apart. After kFailed the length is not set.
      if (slots.LastReadFailed()) return LineEnd::kFailed;
      break;
    }
    // The LF of a CR LF pair is dropped at the start of the following line, since the CR has
    // already ended its own.
    if (byte == '\n') continue;
    // A CR in first place gives kLine with length 0, which keeps a blank line distinct from the
    // end of the file.
    if (byte == '\r') {
      *length = n;
      return LineEnd::kLine;
    }
    if (byte == kEndOfFileMark) {
      slots.Seek(slot_number, 1, -1);  // the mark goes on ending the file
      break;
    }
    line[n++] = byte;
  }
  *length = n;
  // A last line without CR is still delivered as a line; the next call then finds nothing and
  // reports the end.
  return n > 0 ? LineEnd::kLine : LineEnd::kEndOfFile;
}

// Closes an upload file after a failed read; false when the close failed.
bool CloseAfterFailure(System& system, int slot_number) { return system.slots.Close(slot_number) == 0; }

// Skips n lines: CR ends a line, every other byte counts, 255 bytes without
// CR are a line; 1Ah or the end stops.
void SkipLines(System& system, int slot_number, unsigned lines) {
  // Counts forward from the present position. An LF counts as a character here, although
  // ReadUploadLine drops it.
  FileSlots& slots = system.slots;
  unsigned characters = 0;
  while (lines > 0) {
    uint8_t byte = 0;
    if (slots.Read(slot_number, &byte, 1) != 1) {
      // An error closes the file, while the plain end leaves it open at its end.
      if (slots.LastReadFailed()) slots.Close(slot_number);
      return;
    }
    if (byte == kEndOfFileMark) {
      slots.Seek(slot_number, 1, -1);
      return;
    }
    // A CR starts the count afresh. A line of exactly 255 characters and its CR therefore counts
    // as two: one at the 255th byte, one at the CR.
    if (byte == '\r' || ++characters == kSkipLineLimit) {
      --lines;
      characters = 0;
    }
  }
}

// --- Writing download files ---------------------------------------------------

// A short write means a full disk: the file goes, with its capture.
void WriteOrEnd(System& system, int slot_number, const uint8_t* bytes, unsigned count, unsigned* written = nullptr) {
  // An empty text makes no write call at all; zero equals zero below, and the file stays open.
  unsigned put = count == 0 ? 0 : system.slots.Write(slot_number, bytes, count);
  // Stored before the file is ended, so BINWRTWM can report how many bytes got through on a full
  // disk.
  if (written) *written = put;
  if (put != count) EndCapture(system, slot_number);
}

// --- Directory entries --------------------------------------------------------

void AppendDigits(uint8_t* text, unsigned* length, unsigned value) {
  // Takes the last two digits of the value, with a leading zero: 2025 gives "25" and 7 gives "07".
  text[(*length)++] = static_cast<uint8_t>('0' + value / 10 % 10);
  text[(*length)++] = static_cast<uint8_t>('0' + value % 10);
}

// name (13), size or "<DIR>" (8 or more, at least one blank), two blanks,
// "yy-mm-dd hh:mm".
void WriteEntry(uint8_t* text, const FindRecord& record) {
  // The name may not be longer than its 13 columns, or the later columns would shift; ReportEntry
  // passes over such entries beforehand.
  unsigned n = 0;
  for (char c : record.name) text[n++] = static_cast<uint8_t>(c);
  while (n < kEntryNameField) text[n++] = ' ';
  unsigned size_start = n;
  // The whole attribute byte is compared, so "<DIR>" appears only for an entry with no other
  // attribute set.
  if (record.attribute == dos_attribute::kDirectory) {
    for (const char* dir = "<DIR>"; *dir; ++dir) text[n++] = static_cast<uint8_t>(*dir);
  } else {
    n += DecimalText(record.size, 1, text + n);
  }
  // The loop body runs before its test, so one blank follows even a size that fills the field.
  // "1234" gets four blanks, an 8-digit size gets one and pushes the date a column to the right.
  do text[n++] = ' '; while (n < size_start + kEntrySizeField);
  text[n++] = ' ';
  text[n++] = ' ';
  // A DOS date packs the years since 1980 above bit 9, the month in bits 5 to 8 and the day in
  // bits 0 to 4. 5A6Fh gives 45, 3 and 15, shown as "25-03-15".
  AppendDigits(text, &n, 1980u + (record.date >> 9));
  text[n++] = '-';
  AppendDigits(text, &n, (record.date >> 5) & 15u);
  text[n++] = '-';
  AppendDigits(text, &n, record.date & 31u);
  text[n++] = ' ';
  // The hour is in the upper five bits, the minute in the six below; the seconds are left out.
  // 6B40h gives "13:26".
  AppendDigits(text, &n, record.time >> 11);
  text[n++] = ':';
  AppendDigits(text, &n, (record.time >> 5) & 63u);
  text[n] = 0;
}

// The next entry whose name fits its column, into the memory; "E" and the
// search ends when none is left.
void ReportEntry(System& system, uint8_t memory, bool found) {
  // Shared by FINDFF and FINDNF. The record keeps the place in the directory, so skipping a long
  // name simply goes on from it.
  DirectorySearch& search = system.script.search;
  while (found && search.record.name.size() > kEntryNameField) found = system.slots.files().FindNext(&search.record);
  // FINDNF looks at this flag before it continues. Once the search has run out, each further
  // FINDNF stores "E" again without asking for another entry.
  search.active = found;
  if (found) {
    WriteEntry(StringOf(system, memory), search.record);
  } else {
    StoreMarker(StringOf(system, memory), "E");
  }
}

// --- Text operands of the filters ----------------------------------------------

// After the ',' at the cursor: a text between apostrophes or a string
// memory, into text (0-terminated). The cursor ends after the operand.
bool ReadTextOperand(System& system, uint8_t* text, unsigned* length) {
  if (ByteAfterCursor(system) == '\'') {
    MoveCursor(system, 1);
    if (ParseSendString(system) != 0) return false;
    // The closing apostrophe belongs to the operand, so the callers find the ',' or the end of the
    // argument at the cursor.
    if (ByteAtCursor(system) == '\'') MoveCursor(system, 1);
    *length = TextLength(system.script.buffers.send);
    // Copied out because the send buffer is shared: FILTC and FILTE may read two quoted texts in a
    // row, and the second parse uses the same buffer.
    std::memcpy(text, system.script.buffers.send, *length);
  } else {
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) return false;
    *length = TextLength(StringOf(system, memory));
    std::memcpy(text, StringOf(system, memory), *length);
  }
  text[*length] = 0;
  return true;
}

// A string memory at the start of the argument, ended as required.
bool ReadTargetString(System& system, uint8_t* memory, uint8_t terminator) {
  // Callers pass 0 when the memory is the last operand and ',' when more must follow.
  return ReadStringRef(system, memory) == 0 && ByteAtCursor(system) == terminator;
}

}  // namespace

// --- Download files -----------------------------------------------------------

void HandleFildnst(System& system) {
  int slot_number = slot::kDownloadA;
  if (Current(system) == command::FILDNSTB) {
    slot_number = ReadFileLetter(system, DownloadSlot);
    if (slot_number < 0) return CommandError(system);
  }
  char name[kFileNameLimit + 1];
  if (!ReadNameText(system, name, kFileNameLimit, true)) return CommandError(system);
  // Without a ',' the option is 0, which creates the file anew. 'A' appends, 'D' makes a
  // directory, and other letters count as no option.
  uint8_t option = ByteAtCursor(system) == ',' ? ByteAfterCursor(system) : 0;
  // Every syntax error has been raised by now, and nothing has touched the disk or the capture
  // yet. The other handlers keep this order too.
  if (Checking(system)) return FinishCommand(system);
  // Leaves before EndCapture, so making a directory does not disturb a download file that is open.
  if (option == 'D') {
    if (DosAccepts(name)) system.slots.files().MakeDirectory(name);
    return FinishCommand(system);
  }
  // Comes before the name is tested: even a name that is then refused ends the earlier file in
  // this slot.
  EndCapture(system, slot_number);
  if (!DosAccepts(name)) return FinishCommand(system);
  uint8_t failed = option == 'A' ? OpenForAppending(system, slot_number, name)
                                 : system.slots.Create(slot_number, name, 0);
  if (failed) return FinishCommand(system);
  LogCapture& log = system.log;
  // Only files A and B capture the lines. C and D set no flag and receive just what the write
  // commands put into them.
  if (slot_number == slot::kDownloadA) log.capture_com1 = true;
  if (slot_number == slot::kDownloadB) log.capture_com2 = true;
  if (log.capture_com1 || log.capture_com2) log.capture_open = true;
  FinishCommand(system);
}

void HandleFildnend(System& system) {
  int slot_number = slot::kDownloadA;
  if (Current(system) == command::FILDNENDB) {
    slot_number = DownloadSlot(ByteAfterCursor(system));
    // The letter must be the whole argument; anything behind it is an error.
    if (slot_number < 0 || ByteAfterCursor(system, 2) != 0) return CommandError(system);
  }
  if (!Checking(system)) EndCapture(system, slot_number);
  FinishCommand(system);
}

void HandleFildnoff(System& system) {
  // Only the flag changes and the file stays open, so FILDNON can go on with the same file.
  // FILWRTWM and BINWRTWM do not look at the flag and write during a pause as well.
  if (!Checking(system)) system.log.capture_paused = true;
  FinishCommand(system);
}

void HandleFildnon(System& system) {
  if (!Checking(system)) system.log.capture_paused = false;
  FinishCommand(system);
}

void HandleFilwrtwm(System& system) {
  int slot_number = slot::kDownloadA;
  if (Current(system) == command::FILWRTWMB) {
    slot_number = ReadFileLetter(system, DownloadSlot);
    if (slot_number < 0) return CommandError(system);
  }
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0 || ByteAtCursor(system) == ',') return CommandError(system);
  // A ';' after the memory holds back the CR LF, so several commands can build one line in the
  // file.
  bool line_end = ByteAtCursor(system) != ';';
  if (Checking(system) || !system.slots.IsOpen(slot_number)) return FinishCommand(system);
  const uint8_t* text = StringOf(system, memory);
  WriteOrEnd(system, slot_number, text, TextLength(text));
  static constexpr uint8_t kCrLf[2] = {'\r', '\n'};
  // Asked again because a short write of the text may just have ended the file.
  if (line_end && system.slots.IsOpen(slot_number)) WriteOrEnd(system, slot_number, kCrLf, 2);
  FinishCommand(system);
}

void HandleBinwrtwm(System& system) {
  int slot_number = ReadFileLetter(system, DownloadSlot);
  uint8_t memory = 0;
  ValueOperand count;
  if (slot_number < 0 || !ReadTargetString(system, &memory, ',') || ReadValueOperand(system, &count) != 0 ||
      ByteAtCursor(system) != 0)
    return CommandError(system);
  // Cut at the size of a string memory, as there are no bytes beyond it. The text's 0 plays no
  // part: the count alone decides, so 0 bytes are written too.
  unsigned wanted = count.value > kStringSize ? kStringSize : count.value;
  if (Checking(system) || wanted == 0 || !system.slots.IsOpen(slot_number)) return FinishCommand(system);
  unsigned written = 0;
  WriteOrEnd(system, slot_number, StringOf(system, memory), wanted, &written);
  // The number memory that gave the count receives the bytes really written. It keeps its old
  // value when the file is not open or the count is 0.
  if (count.is_memory) system.script.memories.numbers[count.memory] = static_cast<uint16_t>(written);
  FinishCommand(system);
}

// --- Upload files -------------------------------------------------------------

void HandleFilupst(System& system) {
  int slot_number = UploadSlotOfCommand(Current(system));
  char name[kFileNameLimit + 1];
  if (!ReadNameText(system, name, kFileNameLimit, true)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  FileSlots& slots = system.slots;
  // The slot has to be free before it is used again. If the old file cannot be closed, the new one
  // is not opened.
  if (slots.IsOpen(slot_number) && slots.Close(slot_number) != 0) return FinishCommand(system);
  // With a refused name the slot stays closed, and a following FILRDWM gives an empty text.
  if (DosAccepts(name)) slots.Open(slot_number, name, 0);
  FinishCommand(system);
}

void HandleFilupend(System& system) {
  int slot_number = UploadSlotOfCommand(Current(system));
  if (!Checking(system) && system.slots.IsOpen(slot_number)) system.slots.Close(slot_number);
  FinishCommand(system);
}

void HandleFilrdwm(System& system) {
  int slot_number = UploadSlotOfCommand(Current(system));
  uint8_t memory = 0;
  if (!ReadTargetString(system, &memory, 0)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  if (!system.slots.IsOpen(slot_number)) {
    // A file that is not open reads like one at its end: the text becomes empty.
    text[0] = 0;
    return FinishCommand(system);
  }
  uint8_t line[kReadLineLimit];
  unsigned length = 0;
  switch (ReadUploadLine(system, slot_number, line, kReadLineLimit, &length)) {
    case LineEnd::kLine:
      // A line that was only its CR reads as that CR.
      if (length == 0) line[length++] = '\r';
      StoreText(text, line, length);
      break;
    // The empty text is the program's sign for the end of the file, which is why a blank line must
    // not be stored as empty.
    case LineEnd::kEndOfFile:
      text[0] = 0;
      break;
    case LineEnd::kFailed:
      text[0] = 0;
      // The failed read itself is passed over quietly; only a close that fails as well becomes a
      // command error.
      if (!CloseAfterFailure(system, slot_number)) return CommandError(system);
      break;
  }
  FinishCommand(system);
}

void HandleFilsc(System& system) {
  int slot_number = UploadSlotOfCommand(Current(system));
  uint8_t memory = 0;
  if (!ReadTargetString(system, &memory, ',')) return CommandError(system);
  uint8_t pattern[kStringSize + 1] = {};
  // The pattern is either another string memory, named with '$', or a text written in the command.
  // Both end up in a local buffer whose extra byte keeps them 0-terminated.
  if (ByteAfterCursor(system) == '$') {
    MoveCursor(system, 1);
    uint8_t source = 0;
    if (ReadStringRef(system, &source) != 0) return CommandError(system);
    std::memcpy(pattern, StringOf(system, source), kStringSize);
  } else {
    if (ParseSendString(system) != 0) return CommandError(system);
    std::memcpy(pattern, system.script.buffers.send, kStringSize);
  }
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  // An empty pattern is answered like one that was not found, and no line of the file is used up.
  if (pattern[0] == 0 || !system.slots.IsOpen(slot_number)) {
    StoreMarker(text, "\\NOT");
    return FinishCommand(system);
  }
  uint8_t line[kSearchLineLimit + 1];
  // A long file is searched a line at a time; a termination signal ends it.
  while (!StopForTermination(system)) {
    unsigned length = 0;
    LineEnd end = ReadUploadLine(system, slot_number, line, kSearchLineLimit, &length);
    // After a read error the memory keeps its old text, without the marker. The same holds when a
    // termination signal ends the loop.
    if (end == LineEnd::kFailed) {
      system.slots.Close(slot_number);
      break;
    }
    if (end == LineEnd::kEndOfFile) {
      StoreMarker(text, "\\NOT");
      break;
    }
    line[length] = 0;
    // Blank lines are passed over. The line that matches has been read, so the next FILSC or
    // FILRDWM goes on behind it.
    if (length > 0 && MatchPattern(pattern, line, 0, MatchMode::kExact)) {
      StoreText(text, line, length);
      break;
    }
  }
  FinishCommand(system);
}

void HandleMovfp(System& system) {
  int slot_number = UploadSlotOfCommand(Current(system));
  ValueOperand lines;
  if (ReadValueOperand(system, &lines) != 0 || ByteAtCursor(system) != 0) return CommandError(system);
  if (Checking(system) || !system.slots.IsOpen(slot_number)) return FinishCommand(system);
  // Zero returns to the start of the file; any other number moves on from the present position and
  // not from the start.
  if (lines.value == 0) {
    system.slots.Seek(slot_number, 0, 0);
  } else {
    SkipLines(system, slot_number, lines.value);
  }
  FinishCommand(system);
}

void HandleBinrdwm(System& system) {
  int slot_number = ReadFileLetter(system, UploadSlot);
  uint8_t memory = 0;
  ValueOperand count;
  if (slot_number < 0 || !ReadTargetString(system, &memory, ',') || ReadValueOperand(system, &count) != 0 ||
      ByteAtCursor(system) != 0)
    return CommandError(system);
  unsigned wanted = count.value > kStringSize ? kStringSize : count.value;
  FileSlots& slots = system.slots;
  if (Checking(system) || wanted == 0 || !slots.IsOpen(slot_number)) return FinishCommand(system);
  // The bytes stand as they came; no 0 byte is added.
  unsigned got = slots.Read(slot_number, StringOf(system, memory), wanted);
  // No bytes means the end or an error, and either way the file is closed. A partly filled block
  // leaves it open for one more read.
  if (got == 0) slots.Close(slot_number);
  // The program learns the end from a 0 here. The same memory also sets the next request: after
  // asking for 200 and getting 50, it asks for 50 unless the program sets it again.
  if (count.is_memory) system.script.memories.numbers[count.memory] = static_cast<uint16_t>(got);
  FinishCommand(system);
}

// Finishes in both passes without looking at its argument or at any file.
void HandleFilsclb(System& system) { FinishCommand(system); }

// --- File management ----------------------------------------------------------

void HandleFildel(System& system) {
  char name[kFileNameLimit + 1];
  // The name runs to the end of the argument, so a ',' is part of it.
  if (!ReadNameText(system, name, kFileNameLimit, false)) return CommandError(system);
  if (!Checking(system) && DosAccepts(name)) system.slots.Delete(name);
  FinishCommand(system);
}

void HandleFilren(System& system) {
  char old_name[kPairSplitLimit], new_name[kNewNameLimit + 1];
  PairResult pair = ReadNamePair(system, old_name, new_name);
  if (pair == PairResult::kError) return CommandError(system);
  // In the check pass a literal pair also comes back as kNames, so the pass has to be tested
  // before the disk is touched.
  if (pair == PairResult::kNames && !Checking(system) && DosAccepts(old_name) && DosAccepts(new_name))
    system.slots.files().Rename(old_name, new_name);
  FinishCommand(system);
}

namespace {

void CopyFile(System& system, const char* source, const char* target) {
  FileSlots& slots = system.slots;
  DosFiles& files = slots.files();
  FindRecord found;
  // The source must be found before the target is deleted, or a mistyped source name would cost
  // the user the existing target.
  if (!DosAccepts(source) || !DosAccepts(target) || !files.FindFirst(source, 0, &found)) return;
  // Copying a file onto itself would delete it first.
  if (files.SameFile(source, target)) return;
  if (files.Exists(target) && slots.Delete(target) != 0) return;
  // The target is created only once the source is open. If creating fails, the source is still
  // closed below.
  if (slots.Open(slot::kCopySource, source, 0) == 0 && slots.Create(slot::kCopyTarget, target, 0) == 0) {
    uint8_t block[kCopyBlock];
    while (true) {
      unsigned got = slots.Read(slot::kCopySource, block, kCopyBlock);
      // Tested before the count, because a failed read could otherwise pass for the end of the
      // file.
      if (slots.LastReadFailed()) break;
      if (got > 0 && slots.Write(slot::kCopyTarget, block, got) != got) break;
      // A block that is not full is the last one: 2500 bytes come as 1024, 1024 and 452. At
      // exactly 2048 bytes a third read brings 0 and nothing is written.
      if (got < kCopyBlock) break;
    }
  }
  // Every way out of the copying above comes through here, so neither copy slot stays in use for
  // the next FILCOPY. A target cut short by an error is closed as it stands.
  if (slots.IsOpen(slot::kCopySource)) slots.Close(slot::kCopySource);
  if (slots.IsOpen(slot::kCopyTarget)) slots.Close(slot::kCopyTarget);
}

}  // namespace

void HandleFilcopy(System& system) {
  char source[kPairSplitLimit], target[kNewNameLimit + 1];
  PairResult pair = ReadNamePair(system, source, target);
  if (pair == PairResult::kError) return CommandError(system);
  if (pair == PairResult::kNames && !Checking(system)) CopyFile(system, source, target);
  FinishCommand(system);
}

void HandleFindff(System& system) {
  char pattern[kPatternLimit + 1];
  if (!ReadNameText(system, pattern, kPatternLimit, true) || ByteAtCursor(system) != ',') return CommandError(system);
  uint8_t memory = 0;
  if (ReadStringRef(system, &memory) != 0) return CommandError(system);
  // Zero asks for no special attributes; 'A' and 'D' widen the search. Another letter leaves the
  // zero and is no error.
  uint8_t attributes = 0;
  if (ByteAtCursor(system) == ',') {
    uint8_t option = ByteAfterCursor(system);
    if (option == 'A') attributes = dos_attribute::kHidden | dos_attribute::kSystem | dos_attribute::kDirectory;
    if (option == 'D') attributes = dos_attribute::kDirectory;
  }
  if (Checking(system)) return FinishCommand(system);
  // The search keeps its own record, so that no other search continues it.
  DirectorySearch& search = system.script.search;
  // An empty pattern counts as nothing found, so the memory gets "E" and the search is not active.
  ReportEntry(system, memory, pattern[0] != 0 && system.slots.files().FindFirst(pattern, attributes, &search.record));
  FinishCommand(system);
}

void HandleFindnf(System& system) {
  uint8_t memory = 0;
  if (!ReadTargetString(system, &memory, 0)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  DirectorySearch& search = system.script.search;
  // Goes on from the record FINDFF left. When no search is active, the record is not used at all.
  ReportEntry(system, memory, search.active && system.slots.files().FindNext(&search.record));
  FinishCommand(system);
}

void HandleDskfree(System& system) {
  uint8_t memory = 0;
  // What follows the memory is not examined, so further text in the argument is no error.
  if (ReadStringRef(system, &memory) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  // Every drive letter names the one file system of the current directory.
  uint64_t free_bytes = system.slots.files().FreeSpace();
  // The number shown has 32 bits, so a larger amount stands at 4294967295 instead of wrapping
  // round to a small one.
  uint32_t shown = free_bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(free_bytes);
  uint8_t* text = StringOf(system, memory);
  // No free space gives an empty text and not "0".
  if (shown == 0) {
    text[0] = 0;
  } else {
    DecimalText(shown, 1, text);
  }
  FinishCommand(system);
}

// --- Filters --------------------------------------------------------------------

namespace {

// Keeps the bytes of the string memory that the test accepts.
void KeepBytes(System& system, bool (*keep)(uint8_t)) {
  uint8_t memory = 0;
  if (!ReadTargetString(system, &memory, 0)) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text), kept = 0;
  for (unsigned i = 0; i < length; ++i) {
    // Works in place: the write position never passes the read position, so no byte is overwritten
    // before it is tested. With the digit test, "A1B2" becomes "12".
    if (keep(text[i])) text[kept++] = text[i];
  }
  StoreText(text, text, kept);
  FinishCommand(system);
}

// Drops 00h to 1Fh only; 7Fh and the bytes from 80h up are kept.
bool NotControl(uint8_t byte) { return byte >= 0x20; }

}  // namespace

void HandleFilta(System& system) { KeepBytes(system, NotControl); }

void HandleFiltb(System& system) { KeepBytes(system, IsDecimalDigit); }

// Keeps the part of the text from the start mark to the end mark, both included. When the start
// mark is empty or not found, the part begins at the first character.
void HandleFiltc(System& system) {
  uint8_t memory = 0;
  uint8_t start[kStringSize + 1], end[kStringSize + 1];
  unsigned start_length = 0, end_length = 0;
  if (!ReadTargetString(system, &memory, ',') || !ReadTextOperand(system, start, &start_length) ||
      ByteAtCursor(system) != ',' || !ReadTextOperand(system, end, &end_length))
    return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text);
  uint8_t work[kStringSize + 1] = {};
  // The matching and the final store use this copy, so the result can begin in the middle of the
  // memory it is written back to.
  std::memcpy(work, text, length);
  unsigned s = 0, e = 0;
  unsigned after = 0;
  if (start_length > 0 && MatchPattern(start, work, 0, MatchMode::kExact, &after)) {
    // The match reports the position after the mark, so its length is taken off to keep the mark.
    // With "xxABcdEFgh" and 'AB', after is 4, so s is 2 and the search for the end mark starts at
    // 4.
    s = after - start_length;
    e = after;
  }
  unsigned keep = start_length + 255;
  // The end mark is looked for only behind the start mark. In the example 'EF' ends at 8, so 2 +
  // (8 - 4) = 6 characters stay: "ABcdEF".
  if (end_length > 0 && e < length && MatchPattern(end, work, e, MatchMode::kExact, &after))
    keep = start_length + (after - e);
  // The length wanted may reach past the text, above all when no end mark was found, so it is cut
  // to what is left from s on.
  unsigned available = length - s;
  StoreText(text, work + s, keep < available ? keep : available);
  FinishCommand(system);
}

void HandleFiltd(System& system) {
  uint8_t memory = 0, rest_memory = 0;
  ValueOperand first, last;
  if (!ReadTargetString(system, &memory, ',') || ReadValueOperand(system, &first) != 0 || ByteAtCursor(system) != ',' ||
      ReadValueOperand(system, &last) != 0)
    return CommandError(system);
  // The third operand is optional: a second memory to whose text the characters cut away are
  // appended.
  bool keep_rest = ByteAtCursor(system) == ',';
  if (keep_rest && !ReadTargetString(system, &rest_memory, 0)) return CommandError(system);
  if (!keep_rest && ByteAtCursor(system) != 0) return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text);
  uint8_t work[kStringSize] = {};
  std::memcpy(work, text, length);
  // Positions from 1; a last position before the first keeps that one.
  unsigned from = first.value == 0 ? 1 : first.value;
  unsigned to = last.value < from ? from : last.value;
  // Both ends are cut to the length, and since to is never below from, stop is never below begin
  // and the unsigned difference cannot wrap. "ABCDEFG" with 3 and 5 gives begin 2 and stop 5:
  // "CDE" stays, "ABFG" is the rest.
  unsigned begin = from - 1 < length ? from - 1 : length;
  unsigned stop = to < length ? to : length;
  if (keep_rest) {
    uint8_t* rest = StringOf(system, rest_memory);
    unsigned rest_length = TextLength(rest);
    // The appended text is cut at the memory's 256 bytes.
    for (unsigned i = 0; i < length && rest_length < kStringSize; ++i) {
      if (i < begin || i >= stop) rest[rest_length++] = work[i];
    }
    StoreText(rest, rest, rest_length);
  }
  // Stored after the rest, so if both operands name the same memory, the selected part is what
  // remains in it.
  StoreText(text, work + begin, stop - begin);
  FinishCommand(system);
}

// Replaces one character throughout the text. Both operands may be longer, but just their first
// characters are used.
void HandleFilte(System& system) {
  uint8_t memory = 0;
  uint8_t from[kStringSize + 1], to[kStringSize + 1];
  unsigned from_length = 0, to_length = 0;
  if (!ReadTargetString(system, &memory, ',') || !ReadTextOperand(system, from, &from_length) ||
      ByteAtCursor(system) != ',' || !ReadTextOperand(system, to, &to_length))
    return CommandError(system);
  if (Checking(system) || from_length == 0) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text), kept = 0;
  for (unsigned i = 0; i < length; ++i) {
    if (text[i] != from[0]) {
      text[kept++] = text[i];
    } else if (to_length > 0) {
      // An empty second operand removes the character instead: "1.5" with '.' becomes "15", and
      // with ',' as the second "1,5". The text never grows, so it can be changed in place.
      text[kept++] = to[0];
    }
  }
  StoreText(text, text, kept);
  FinishCommand(system);
}

void HandleFiltf(System& system) {
  constexpr unsigned kInsertLimit = 8;
  uint8_t memory = 0;
  ValueOperand position;
  uint8_t insert[kStringSize + 1];
  unsigned insert_length = 0;
  bool quoted = false;
  if (!ReadTargetString(system, &memory, ',') || ReadValueOperand(system, &position) != 0 ||
      ByteAtCursor(system) != ',' || position.value > 255)
    return CommandError(system);
  quoted = ByteAfterCursor(system) == '\'';
  if (!ReadTextOperand(system, insert, &insert_length)) return CommandError(system);
  // A quoted text that is too long is an error the check pass can already find. A memory's text is
  // cut to 8 characters instead, on the next line.
  if (quoted && insert_length > kInsertLimit) return CommandError(system);
  if (insert_length > kInsertLimit) insert_length = kInsertLimit;
  uint8_t mode = ByteAfterCursor(system);
  if (ByteAtCursor(system) != ',' || (mode != 'A' && mode != 'B') || ByteAfterCursor(system, 2) != 0)
    return CommandError(system);
  // The test for an empty insert is needed below as well: with position 0 in mode B, filling the
  // memory would never come to an end.
  if (Checking(system) || insert_length == 0) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text);
  unsigned every = position.value;
  // Built apart from the memory, because the inserted characters would otherwise overwrite text
  // not yet read.
  uint8_t built[kStringSize];
  unsigned n = 0;
  auto put = [&](const uint8_t* bytes, unsigned count) {
    // Whatever no longer fits the memory is dropped, so the callers need not work out the final
    // length.
    for (unsigned i = 0; i < count && n < kStringSize; ++i) built[n++] = bytes[i];
  };
  if (mode == 'A') {
    // Mode A inserts once; a position beyond the end appends. "ABCDE" with 2 and "-" becomes
    // "AB-CDE".
    unsigned at = every < length ? every : length;
    put(text, at);
    put(insert, insert_length);
    put(text + at, length - at);
  } else if (every == 0) {
    while (n < kStringSize) put(insert, insert_length);
  } else {
    // Before position m, then after every m more characters, never at the end.
    for (unsigned i = 0; i < length; ++i) {
      // Without the test for i > 0 the text would begin with an insert. "ABCDEF" with 2 and "-"
      // becomes "AB-CD-EF".
      if (i > 0 && i % every == 0) put(insert, insert_length);
      put(text + i, 1);
    }
  }
  StoreText(text, built, n);
  FinishCommand(system);
}

void HandleFiltg(System& system) {
  uint8_t memory = 0;
  ValueOperand group;
  if (!ReadTargetString(system, &memory, ',') || ReadValueOperand(system, &group) != 0 || ByteAtCursor(system) != 0)
    return CommandError(system);
  if (Checking(system)) return FinishCommand(system);
  uint8_t* text = StringOf(system, memory);
  unsigned length = TextLength(text);
  unsigned size = group.value;
  // A size of 0 would leave the loop below standing still, and a text no longer than one group
  // would come out unchanged.
  if (size == 0 || size > 255 || length <= size) return FinishCommand(system);
  uint8_t work[kStringSize];
  unsigned n = 0;
  // Groups counted from the end, written back last group first.
  for (unsigned end = length; end > 0;) {
    // The comparison keeps the unsigned subtraction from wrapping on the last, shorter group.
    // "ABCDEFG" in threes is read as "EFG", "BCD" and "A" and becomes "EFGBCDA".
    unsigned begin = end > size ? end - size : 0;
    for (unsigned i = begin; i < end; ++i) work[n++] = text[i];
    end = begin;
  }
  StoreText(text, work, n);
  FinishCommand(system);
}

void HandleClose(System& system) {
  if (!Checking(system)) {
    // Nothing stops here: the two flags record the request and that the program made it, and the
    // command then finishes like any other.
    system.exit_requested = true;
    system.run.closed_by_program = true;
  }
  FinishCommand(system);
}

}  // namespace peliotre
