#pragma once
// The global option flags and start-up items shared by several subsystems.
#include <atomic>
#include <cstdint>

namespace peliotre {

// Bits of StatusWord; bits not listed are always 0.
namespace status_bit {
inline constexpr uint16_t kCom1Stopped = 0x8000;
inline constexpr uint16_t kCom2Stopped = 0x4000;
inline constexpr uint16_t kReceiveRunning = 0x2000;
inline constexpr uint16_t kSendRunning = 0x1000;
inline constexpr uint16_t kReceiveFileFailed = 0x0800;
inline constexpr uint16_t kSendFileFailed = 0x0400;
inline constexpr uint16_t kPortCom2 = 0x0200;
inline constexpr uint16_t kRepeatOn = 0x0100;
inline constexpr uint16_t kInterruptA = 0x0080;
inline constexpr uint16_t kInterruptB = 0x0040;
inline constexpr uint16_t kInterruptK = 0x0020;
}  // namespace status_bit

struct Options {
  uint8_t current_port = 0;  // CurrentPort: 0 COM1, 1 COM2
  bool repeat_on = false;    // RepeatOn
  bool key_send = true;      // KeySend
  bool local_echo = false;   // LocalEcho
  bool lf_add = false;       // LfAdd
  bool receive_display_off = false;  // ReceiveDisplayOff
  bool program_running = false;      // ProgramRunning
  uint8_t receive_select = 0;        // ReceiveSelect
  uint8_t pacing_factor = 15;        // PacingFactor
  uint8_t last_key = 0;              // LastKey
  bool key_hit = false;              // KeyHit
  uint8_t access_code_length = 0;    // AccessCode
  uint8_t access_code[256] = {};
  bool beep_off = false;             // BeepOff
  bool bright_background = false;    // BrightBackground
  bool start_in_line_editor = false; // StartInLineEditor
  uint8_t terminal_colour = '7';     // TerminalColour, a digit character
  bool line_editor_open = false;     // LineEditorOpen
  bool menu_shown = false;           // MenuShown: the menu is on screen over a saved one
  uint8_t main_menu_position = 1;    // the menu's highlight, kept for the whole run
  uint8_t load_purpose = 0;          // LoadPurpose: 0 upload, 1 ED12, 2 HPRI
  uint8_t input_map = 0;             // --imap: serial/line_end_maps.h
  uint8_t output_map = 0;            // --omap
  // --send-cmd, --receive-cmd: the external transfer programs (Ctrl+\ W, X)
  char send_command[160] = "sz -vv";
  char receive_command[160] = "rz -vv";
  // StatusWord: bits 8000h and 4000h are set by the serial I/O threads.
  std::atomic<uint16_t> status_word{0};
};

// Items P, U, B and R of the start-up file HPRI hold this many characters.
inline constexpr unsigned kStartupItemLength = 19;
// A remembered file name: as long as the prompt takes (58) and its NUL.
inline constexpr unsigned kRememberedNameSize = 59;

// Buffers filled from the start-up file HPRI; each a NUL-terminated string.
// The prompts' defaults are then replaced by the last typed names, whole.
struct StartupOptions {
  char program_prompt[kRememberedNameSize] = "*";  // P
  char upload_prompt[kRememberedNameSize] = "*.*";  // U
  char binary_prompt[kRememberedNameSize] = "*.*";  // B
  char line_settings[20] = "";       // R
  char interpreter_path[33] = "C:\\COMMAND.COM";  // D
  char dos_menu[4][40] = {};         // E: entries 1..4 of the DOS menu
};

}  // namespace peliotre
