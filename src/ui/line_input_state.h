#pragma once
// The line input field's record: its parameters and its editing state.
#include <cstdint>

namespace peliotre {

// How the field takes its keys.
enum FieldMode : uint8_t {
  kFieldWaitForTerminator = 0,  // read keys until Enter or a terminator
  kFieldOneWaitingKey = 2,      // at most one key already waiting, else return
  kFieldGivenKey = 3,           // the given key only
  kFieldGivenKeyThenWait = 4,   // the given key, then as mode 0
};

// Set by the caller before each call; the fields keep their values between
// calls, so every caller sets all it relies on.
struct InputFieldParams {
  uint8_t* text = nullptr;  // read at the start, written back at the end
  uint8_t end_byte = 0;
  uint16_t field_size = 0;  // includes the place of the end byte
  uint8_t display = 0;      // 1: draw the field and redraw after every edit
  uint8_t stop_on_error = 0;
  uint8_t mode = kFieldWaitForTerminator;
  uint8_t given_key = 0;
  uint8_t resume = 0;  // 1: start at the remembered edit position and column
  uint8_t terminators[4] = {0x0D, 0x0D, 0x0D, 0x0D};
  uint8_t highlight = 0;
  uint8_t normal_attribute = 0xE1;  // LogicalAttribute
  uint8_t highlight_attribute = 0xE5;
};

inline constexpr unsigned kFieldWorkSize = 128;

struct InputFieldState {
  uint8_t work[kFieldWorkSize] = {};
  uint8_t tail[kFieldWorkSize] = {};
  uint16_t edit_position = 0;
  uint8_t pending_lead = 0;
  uint8_t lead_state = 0;  // 0 none, 1 lead typed without room, 2 with room
  uint8_t last_key = 0;
  uint8_t start_row = 0;
  uint8_t start_column = 0;
  // Results of the last call.
  uint16_t length = 0;
  uint16_t remembered_position = 0;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
};

struct LineInput {
  InputFieldParams params;
  InputFieldState state;
};

}  // namespace peliotre
