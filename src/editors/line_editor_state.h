#pragma once
// The one-line send editor's record.
#include <cstdint>

namespace peliotre {

inline constexpr unsigned kEditorLineSize = 80;

// How the line was sent off.
enum class LineEnding : uint8_t { kEnter = 0, kDown = 1, kUp = 2 };

struct OneLineEditor {
  uint8_t line[kEditorLineSize] = {};  // EditorLine, kept while the editor is closed
  uint16_t remembered_position = 0;
  uint8_t remembered_column = 0;
  uint8_t sending = 0;  // 0 idle, 1 sending the text (the final CR ends it)
  uint16_t send_index = 0;
  LineEnding ending = LineEnding::kEnter;
  // The terminal's cursor and attribute, kept while the input line is drawn.
  uint8_t terminal_row = 0;
  uint8_t terminal_column = 0;
  uint8_t terminal_attribute = 0;
  bool terminal_cursor_hidden = false;
};

}  // namespace peliotre
