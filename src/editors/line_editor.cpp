// The one-line editor: an input line on row 23 under a terminal window cut
// to rows 0..22, the line's text kept with its escapes, and the sending of
// one character per main-loop turn through the typed-key path.
#include "editors/line_editor.h"

#include "common/key_codes.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/video.h"
#include "screen/window_slots.h"
#include "serial/terminal_mode.h"
#include "ui/line_input_field.h"

namespace peliotre {
namespace {

constexpr uint8_t kInputRow = 23;
constexpr uint8_t kTerminalSlot = 1;
constexpr uint8_t kInputSlot = 2;
constexpr uint8_t kInputColour = 52;  // cyan reverse
constexpr LogicalAttribute kInputAttribute = 0xA5;
constexpr LogicalAttribute kInputHighlight = 0x25;

// BackToTerminal puts these values back. This must run before the cursor is hidden or the colour
// changed for the input line, or the input line's own state would be saved as the terminal's.
void RememberTerminal(System& system) {
  OneLineEditor& editor = system.line_editor;
  CursorPosition cursor = GetCursor(system.screen);
  editor.terminal_row = static_cast<uint8_t>(cursor.row);
  editor.terminal_column = static_cast<uint8_t>(cursor.column);
  editor.terminal_attribute = system.screen.state.current_attribute;
  editor.terminal_cursor_hidden = system.screen.state.cursor_hidden != 0;
}

void PaintInputRow(System& system) {
  FillRect(system.screen, kInputRow, kInputRow, 0, 79, kFillAttribute,
           ToDisplayAttribute(system.screen, kInputAttribute));
}

// Runs the field on the input line: drawing it (mode 2) or taking one key
// (mode 3), resuming where the last call left off.
void RunField(System& system, uint8_t mode, uint8_t key, bool resume) {
  OneLineEditor& editor = system.line_editor;
  SetCursor(system.screen, kInputRow, 0);
  InputFieldParams& p = system.line_input.params;
  p.text = editor.line;
  p.end_byte = 0;
  p.field_size = kEditorLineSize;
  p.display = 1;
  p.stop_on_error = 1;
  p.mode = mode;
  p.given_key = key;
  p.resume = resume ? 1 : 0;
  // Enter fills every terminator slot, so none keeps a key from an earlier use of these
  // parameters.
  for (uint8_t& t : p.terminators) t = key::kEnter;
  p.highlight = 1;
  p.normal_attribute = kInputAttribute;
  p.highlight_attribute = kInputHighlight;
  // The field works on the position in system.line_input, while the editor keeps its own copy:
  // loaded before the call and stored after it, so the next key resumes where this one ended even
  // if the record was changed in between.
  system.line_input.state.remembered_position = editor.remembered_position;
  system.line_input.state.cursor_column = editor.remembered_column;
  LineInputField(system);
  editor.remembered_position = system.line_input.state.remembered_position;
  editor.remembered_column = system.line_input.state.cursor_column;
}

// Undoes SwitchToInputLine. The cursor and attribute are set after the slot is selected so that
// the remembered values are the ones left in force, and a cursor the terminal had hidden stays
// hidden.
void BackToTerminal(System& system) {
  OneLineEditor& editor = system.line_editor;
  Screen& screen = system.screen;
  if (!editor.terminal_cursor_hidden) ShowCursor(screen);
  SelectWindowSlot(screen, kTerminalSlot);
  SetCursor(screen, editor.terminal_row, editor.terminal_column);
  screen.state.current_attribute = editor.terminal_attribute;
  screen.state.no_wrap = 0;
}

void SwitchToInputLine(System& system) {
  Screen& screen = system.screen;
  RememberTerminal(system);
  HideCursor(screen);
  screen.state.no_wrap = 1;
  SelectWindowSlot(screen, kInputSlot);
  SetColourCode(screen, kInputColour, 1);
  ClearWindow(screen);
  PaintInputRow(system);
}

// Each key is a full round trip: the terminal's state is taken afresh, the field handles one key
// on row 23, and the terminal gets its state back, so output arriving between keys can move its
// cursor freely.
void GiveKeyToField(System& system, uint8_t key) {
  SwitchToInputLine(system);
  RunField(system, kFieldGivenKey, key, true);
  BackToTerminal(system);
}

// A zero first byte ends the text, and the remembered position and column must go to the start
// with it, as the field resumes from them.
void EmptyLine(System& system) {
  system.line_editor.line[0] = 0;
  system.line_editor.remembered_position = 0;
  system.line_editor.remembered_column = 0;
  GiveKeyToField(system, key::kHome);  // draws the empty field
}

// The letter that stands for a control key in the line's text.
uint8_t EscapeLetterOf(uint8_t key) {
  switch (key) {
    case key::kEscape: return '^';
    case 0x09: return 't';
    case '\\': return '\\';
    case 0x03: return 'c';
    case 0x13: return 's';
    case 0x11: return 'q';
    case 0x18: return 'x';
    default: return 0;
  }
}

bool IsFieldKey(uint8_t key) {
  return key >= 0x20 || key == key::kBackspace || key == key::kLeft || key == key::kRight ||
         key == key::kDeletePrefix;
}

// Only marks the send as due; LineEditorSendStep does the work. A call during a send starts again
// at the first character.
void StartSending(System& system, LineEnding ending) {
  OneLineEditor& editor = system.line_editor;
  editor.sending = 1;
  editor.send_index = 0;
  editor.ending = ending;
}

// The one-line editor's characters go out as typed keys do.
void TypeCharacter(System& system, uint8_t byte) {
  system.options.last_key = byte;
  system.options.key_hit = true;
  HandTypedKey(system, byte);
}

// Enter sends a CR and empties the line, cursor down sends a CR and keeps it, cursor up empties it
// without a CR.
void FinishSending(System& system) {
  OneLineEditor& editor = system.line_editor;
  if (editor.ending != LineEnding::kUp) TypeCharacter(system, '\r');
  editor.sending = 0;
  if (editor.ending != LineEnding::kDown) EmptyLine(system);  // cursor down keeps it to be sent again
}

}  // namespace

// For a letter outside the switch *byte stays as the caller set it, so the one-line editor sends
// \z as a backslash and then z.
bool SendEscapeByte(uint8_t letter, bool twelve_line, uint8_t* byte) {
  switch (letter) {
    case '^': *byte = 0x1B; return true;
    case 't': *byte = 0x09; return true;
    case '\\': *byte = '\\'; return true;
    case 'c': *byte = 0x03; return true;
    case 's': *byte = 0x13; return true;
    case 'q': *byte = 0x11; return true;
    case 'x': *byte = 0x18; return true;
    case 'r': *byte = '\r'; return twelve_line;
    case 'l': *byte = '\n'; return twelve_line;
    default: return false;
  }
}

void OpenLineEditor(System& system) {
  Screen& screen = system.screen;
  OneLineEditor& editor = system.line_editor;
  RememberTerminal(system);
  // Room for the input line: the terminal text moves up one row.
  TextWindow whole = screen.state.default_window;
  SetTextWindow(screen, whole.top, whole.bottom, whole.left, whole.right);
  ScrollWindowUp(screen);
  DefineWindowSlot(screen, kTerminalSlot, whole.top, kInputRow - 1, whole.left, whole.right, 0);
  // The cursor follows the scrolled text: row 10 becomes 9, row 0 stays, and row 24 becomes 23 and
  // then 22, the terminal slot's last row.
  if (editor.terminal_row > 0) --editor.terminal_row;
  if (editor.terminal_row > kInputRow - 1) editor.terminal_row = kInputRow - 1;
  SetCursor(screen, editor.terminal_row, editor.terminal_column);
  screen.state.no_wrap = 1;
  SetColourCode(screen, kInputColour, 1);
  HideCursor(screen);
  DefineWindowSlot(screen, kInputSlot, kInputRow, kInputRow, 0, 79, 1);
  PaintInputRow(system);
  RunField(system, kFieldOneWaitingKey, 0, false);
  BackToTerminal(system);
  system.options.line_editor_open = true;
}

void CloseLineEditor(System& system) {
  Screen& screen = system.screen;
  // Cursor and attribute are read before the slots are closed and set again afterwards, so the
  // terminal goes on where it was.
  CursorPosition cursor = GetCursor(screen);
  DisplayAttribute attribute = screen.state.current_attribute;
  FillRect(screen, kInputRow, kInputRow, 0, 79, 0, 0);
  FillRect(screen, kInputRow, kInputRow, 0, 79, kFillAttribute, kClearedAttribute);
  CloseWindowSlot(screen, kAllWindowSlots);
  SetCursor(screen, cursor.row, cursor.column);
  screen.state.current_attribute = attribute;
  system.line_editor.sending = 0;
  system.options.line_editor_open = false;
}

void CommandLineEditor(System& system) {
  if (system.options.line_editor_open) CloseLineEditor(system);
  else OpenLineEditor(system);
}

bool LineEditorSendStep(System& system) {
  OneLineEditor& editor = system.line_editor;
  if (editor.sending == 0) return false;
  uint8_t c = editor.line[editor.send_index];
  // Stopping at the last element keeps the look at send_index + 1 below inside the line.
  if (c == 0 || c == '\r' || editor.send_index >= kEditorLineSize - 1) {
    FinishSending(system);
    return true;
  }
  uint8_t byte = c;
  // For the text a\tb the calls send a, then 0x09 with the index going from 1 to 3, then b; the
  // fourth call finds the end and finishes.
  if (c == '\\' && SendEscapeByte(editor.line[editor.send_index + 1], false, &byte)) ++editor.send_index;
  ++editor.send_index;
  TypeCharacter(system, byte);
  return true;
}

void LineEditorKey(System& system, uint8_t key) {
  switch (key) {
    case key::kEnter: return StartSending(system, LineEnding::kEnter);
    case key::kDown: return StartSending(system, LineEnding::kDown);
    case key::kUp: return StartSending(system, LineEnding::kUp);
    case key::kHome: return EmptyLine(system);
    default: break;
  }
  // A control key is kept as two visible characters, Tab as \t. A typed backslash is doubled here,
  // before IsFieldKey could accept it, so that it goes out as one.
  if (uint8_t letter = EscapeLetterOf(key)) {
    GiveKeyToField(system, '\\');
    GiveKeyToField(system, letter);
    return;
  }
  if (IsFieldKey(key)) return GiveKeyToField(system, key);
  Beep(system.screen);
}

}  // namespace peliotre
