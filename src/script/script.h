#pragma once
// The script language's state: program store, memories, interpreter state.
// Everything is fixed-size and lives for the whole run.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/timers.h"
#include "platform/dos_files.h"
#include "script/receive_text.h"

namespace peliotre {

// --- The program store -------------------------------------------------

inline constexpr unsigned kProgramTextSize = 51200;
inline constexpr unsigned kLineTableSize = 5632;
inline constexpr unsigned kMaxCommandCount = kLineTableSize - 1;

struct ProgramStore {
  // CommandRecords back to back. The extra byte after the area is always 0,
  // so that no scan of a damaged argument can run past the store.
  uint8_t text[kProgramTextSize + 1] = {};
  uint16_t line_table[kLineTableSize] = {};  // offset of each line's code byte
  uint16_t command_count = 0;
  uint16_t text_length = 0;  // only meaningful while loading
};

// The ready-made image of a loaded store: the byte 2, ProgramText, the
// LineTable and CommandCount, all 16-bit values little-endian.
inline constexpr uint8_t kImageMark = 2;
inline constexpr unsigned kImageSize = 1 + kProgramTextSize + 2 * kLineTableSize + 2;

enum class LoadMode : uint8_t { kNormal, kStartUp, kQuietUnchecked, kQuietChecked };
// Normal and StartUp loads open the reading window and show every message;
// the quiet ones do not.
inline bool IsWindowedLoad(LoadMode mode) { return mode == LoadMode::kNormal || mode == LoadMode::kStartUp; }

// --- Memories ----------------------------------------------------------

inline constexpr unsigned kNumericMemoryCount = 192;
inline constexpr unsigned kStringMemoryCount = 128;
inline constexpr unsigned kTimeMemoryCount = 32;
inline constexpr unsigned kStringSize = 256;

struct TimeValue {
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

struct Memories {
  uint16_t numbers[kNumericMemoryCount] = {};
  // A 256-byte string without a 0 byte still ends at the extra byte.
  uint8_t strings[kStringMemoryCount][kStringSize + 1] = {};
  TimeValue times[kTimeMemoryCount] = {};
  uint8_t switches[12] = {};  // switch nn is bit 7 - nn % 8 of byte nn / 8
};

// The text of a string memory: up to its 0 byte, all 256 bytes without one.
inline unsigned TextLength(const uint8_t* text) {
  unsigned length = 0;
  while (length < kStringSize && text[length] != 0) ++length;
  return length;
}
// Stores length bytes (which may lie inside the target) as a string memory's
// text; a full 256 bytes get no 0 byte.
inline void StoreText(uint8_t* target, const uint8_t* source, unsigned length) {
  if (length > kStringSize) length = kStringSize;
  std::memmove(target, source, length);
  if (length < kStringSize) target[length] = 0;
  target[kStringSize] = 0;
}
// A string memory's text into a buffer of 257 bytes, 0-terminated: up to
// its 0 byte, and a memory without one as exactly its 256 bytes.
inline void CopyString(const uint8_t* text, uint8_t* buffer) {
  unsigned length = TextLength(text);
  for (unsigned i = 0; i < length; ++i) buffer[i] = text[i];
  buffer[length] = 0;
}
inline void StoreMarker(uint8_t* target, const char* marker) {
  StoreText(target, reinterpret_cast<const uint8_t*>(marker), static_cast<unsigned>(std::strlen(marker)));
}

// --- Parsing buffers -----------------------------------------------------

// The shared 256-byte buffers, each with a 257th byte that stays 0.
struct ParseBuffers {
  uint8_t send[kStringSize + 1] = {};     // SendBuffer
  uint8_t token[kStringSize + 1] = {};    // TokenBuffer (also the loader's line)
  uint8_t compare[kStringSize + 1] = {};  // CompareBuffer (also the loader's keyword)
  uint8_t number[kStringSize + 1] = {};   // NumberScratch
  uint16_t number_value = 0;               // NumberValue
  uint8_t number_terminator = 0;           // NumberTerminator
  bool number_overflow = false;
};

// --- Interpreter state ---------------------------------------------------

struct ScriptState {
  uint16_t program_counter = 0;
  uint8_t current_command = 0;  // 0: fetch the next one
  uint8_t command_phase = 0;
  uint16_t advance = 0;
  bool advance_backward = false;
  uint8_t error_flag = 0;  // 0 none, 1 command error, 2 unknown code
  bool stop_request = false;
  bool show_end_message = false;
  uint16_t argument_cursor = 0;
  bool checking = false;     // the loader's check pass is running
  bool run_request = false;  // reload ProgramFileName after the stop
  char fault_reason[96] = "";  // why the current command failed, as first seen
};

inline constexpr unsigned kGosubDepth = 16;

struct GosubStack {
  uint8_t depth = 0;
  uint16_t lines[kGosubDepth] = {};
};

enum InterruptKind : uint8_t { kInterruptA = 0, kInterruptB = 1, kInterruptK = 2 };
inline constexpr unsigned kInterruptKinds = 3;

struct InterruptTable {
  bool enabled[kInterruptKinds] = {};
  bool in_service[kInterruptKinds] = {};
  uint16_t handler_line[kInterruptKinds] = {};
  // The InterruptReturnStack.
  uint8_t depth = 0;
  uint16_t return_line[kInterruptKinds] = {};
  uint8_t return_kind[kInterruptKinds] = {};
};


// Where the script's messages go. Without a writer they go to the screen;
// the checker tool and tests install one.
struct MessageSink {
  void (*write)(void* context, const char* text) = nullptr;
  void* context = nullptr;
};

// SRBAT and SRBATB: the reply collected while the command waits.
inline constexpr unsigned kReplyLimit = 255;
inline constexpr unsigned kSrbatTextLimit = 127;

struct ReplyCollection {
  uint8_t reply[kReplyLimit + 1] = {};
  uint16_t length = 0;
  uint8_t expected[kStringSize + 1] = {};
  uint8_t target = 0;  // string memory index
  uint8_t port = 0;
  uint16_t accumulated = 0;  // hundredths since the start or the last retry
  uint8_t last_reading = 0;
  bool received_any = false;
  uint8_t retries = 0;
};

// What the emulated I/O ports keep of each UART beyond the modem lines.
struct EmulatedPorts {
  uint8_t line_control[2] = {0x03, 0x03};  // 8N1, break off
  uint8_t scratch[2] = {};
};

// The directory search of FINDFF and FINDNF.
struct DirectorySearch {
  FindRecord record;
  bool active = false;
};

struct LoaderState {
  LoadMode mode = LoadMode::kNormal;
  bool keep_data = false;        // load option R
  bool save_screen = false;      // the caller asked to save the whole screen
  bool effective_command = false;
  bool end_seen = false;
  bool quiet_tool = false;       // the checker tool: no window, no key wait, no start
  bool window_open = false;
  bool silent = false;           // loading with option E: no message at all
  uint8_t saved_window[4] = {};  // the text window under the reading window
  uint8_t declarations[3] = {};  // MEM, WMEM, TIMEM counters
  char program_file_name[64] = {};  // ProgramFileName: name, ".PRG", 0
  LoadMode requested_mode = LoadMode::kNormal;  // set by RUN's options
  // Where and why the last load refused the program, for the checker.
  uint16_t source_line = 0;                     // source lines read so far
  uint16_t command_lines[kLineTableSize] = {};  // each stored command's source line
  uint16_t fault_line = 0;                      // 0: not known (an image, the whole program)
  char fault_reason[96] = "";
};

struct Script {
  ProgramStore program;
  ScriptState state;
  LoaderState loader;
  ParseBuffers buffers;
  Memories memories;
  // The memories as the last program left them (its stop resets them), for
  // the exit status and the failure report.
  Memories memories_at_stop;
  bool memories_kept = false;
  GosubStack gosub;
  InterruptTable interrupts;
  ReceiveText receive[2];
  // The script's SecondCounter: time-outs in seconds (WAIT, WAITW, TIMINKEY).
  SecondCounter wait_counter;
  SearchMark wait_search;  // how far WAITW and WWAITW have searched
  uint16_t pause_slices = 0;  // what is left of a TIME pause, in quarter seconds
  DirectorySearch search;
  MessageSink sink;
  ReplyCollection reply;
  EmulatedPorts io_ports;
};

}  // namespace peliotre
