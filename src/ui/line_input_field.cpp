/*
 * Edits one line of text at the cursor, with insertion, deletion and a highlighted edit position.
 * LineInputField copies the caller's text into a work buffer through Start, passes keys to Handle
 * until one ends the field, and lets Finish write the text back and return the last key. The mode
 * decides where keys come from and whether a single one is enough. Text and position are kept in
 * system.line_input, so a caller can feed a field key by key over several calls. Positions count
 * bytes, and a double-byte character takes two.
 */
#include "ui/line_input_field.h"

#include "common/key_codes.h"
#include "common/text_ops.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/video.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

enum class Outcome : uint8_t { kNextKey, kFinish };

constexpr int kLastColumn = 79;

// Blanks count cells of a row from a column on, within the screen.
void BlankCells(Screen& screen, int row, int column, int count) {
  // Cut at the right edge of the screen: 20 cells from column 70 blank columns 70 to 79.
  int right = column + count - 1;
  if (right > kLastColumn) right = kLastColumn;
  if (count > 0 && column <= right) FillRect(screen, row, row, column, right, 0, ' ');
}

void SetCellAttribute(Screen& screen, int row, int column, uint8_t display_attribute) {
  if (column <= kLastColumn) FillRect(screen, row, row, column, column, kFillAttribute, display_attribute);
}

// Lives for one call of LineInputField. It works directly on the shared parameter and state
// records; only the place of the highlight is its own and is forgotten between calls.
class Field {
 public:
  explicit Field(System& system)
      : system_(system), screen_(system.screen), p_(system.line_input.params), s_(system.line_input.state) {
    // The work text holds at most 127 bytes, whatever the caller asks for.
    size_ = p_.field_size > kFieldWorkSize ? kFieldWorkSize : p_.field_size;
    // At least one place for the end byte, so that size_ - 1, the longest text, cannot wrap below
    // zero.
    if (size_ == 0) size_ = 1;
  }

  void Start();
  Outcome Handle(uint8_t key);
  uint8_t Finish();
  uint8_t mode() const { return p_.mode; }

 private:
  unsigned Length() const {
    unsigned n = 0;
    while (n < kFieldWorkSize - 1 && s_.work[n] != 0) ++n;
    return n;
  }
  bool StartsDoubleByte(unsigned position) const {
    // The table alone cannot decide, because the second byte of a character may have the value of
    // a lead byte; the position within the text settles it.
    return s_.work[position] != 0 && IsLeadByteByTable(s_.work[position]) &&
           !OnSecondByte(s_.work, position);
  }
  bool DoubleByteBefore(unsigned position) const {
    return position >= 2 && OnSecondByte(s_.work, position - 1);
  }
  bool IsTerminator(uint8_t key) const {
    for (uint8_t t : p_.terminators)
      if (key == t) return true;
    return false;
  }
  int ColumnOf(unsigned position) const { return s_.start_column + static_cast<int>(position); }

  Outcome HandleFromTerminators(uint8_t key);
  Outcome Refuse(uint8_t key);
  void Insert(const uint8_t* bytes, unsigned count);
  void DeleteBefore();
  void DeleteAt();
  void MoveLeft();
  void MoveRight();
  void ClearField();
  void RemoveHighlight();
  void PutHighlight();
  void RedrawFrom(unsigned from);

  System& system_;
  Screen& screen_;
  InputFieldParams& p_;
  InputFieldState& s_;
  unsigned size_;
  // Negative while no highlight is on the screen.
  int highlight_row_ = -1;
  int highlight_column_ = 0;
  int highlight_cells_ = 0;
};

void Field::Start() {
  CursorPosition start = GetCursor(screen_);
  s_.start_row = static_cast<uint8_t>(start.row);
  s_.start_column = static_cast<uint8_t>(start.column);
  unsigned n = 0;
  if (p_.text) {
    while (n < size_ - 1 && p_.text[n] != p_.end_byte) {
      s_.work[n] = p_.text[n];
      ++n;
    }
  }
  s_.work[n] = 0;
  if (p_.resume == 1) {
    // The caller may have shortened the text since the last call, so the old position is held
    // within it. A lead byte still waiting is kept as well, which lets the two halves of a
    // character come in separate calls.
    s_.edit_position = s_.remembered_position > n ? static_cast<uint16_t>(n) : s_.remembered_position;
  } else {
    // A new field starts behind the last character, with no half character waiting.
    s_.edit_position = static_cast<uint16_t>(n);
    s_.pending_lead = 0;
    s_.lead_state = 0;
  }
  if (p_.display != 1) return;
  for (unsigned i = 0; i < n; ++i) DisplayByte(screen_, s_.work[i]);
  if (p_.resume == 1) SetCursor(screen_, GetCursor(screen_).row, s_.cursor_column);
  PutHighlight();
}

Outcome Field::Handle(uint8_t key) {
  s_.last_key = key;
  // The byte after a lead byte is taken as its second half, whatever key it would otherwise be.
  // Without room both halves are dropped, so no half character enters the text.
  if (s_.lead_state != 0) {
    bool room = s_.lead_state == 2;
    s_.lead_state = 0;
    if (room) {
      uint8_t pair[2] = {s_.pending_lead, key};
      Insert(pair, 2);
      return Outcome::kNextKey;
    }
    Beep(screen_);
    return p_.stop_on_error == 1 ? Outcome::kFinish : Outcome::kNextKey;
  }
  if (IsLeadByteByTable(key)) {
    s_.pending_lead = key;
    // State 2 means that both bytes fit, 1 that they do not. With a size of 58, position 55 has
    // room and position 56 has none.
    s_.lead_state = s_.edit_position + 2u < size_ ? 2 : 1;
    return Outcome::kNextKey;
  }
  if (key == key::kEnter) return Outcome::kFinish;
  if (key == key::kDeletePrefix) {
    uint8_t next = ReadKeyCode(system_);
    // A prefix with nothing behind it is treated as ESC.
    if (next == 0) next = key::kEscape;
    s_.last_key = next;
    if (next == 'D') {
      DeleteAt();
      return Outcome::kNextKey;
    }
    return HandleFromTerminators(next);
  }
  return HandleFromTerminators(key);
}

Outcome Field::HandleFromTerminators(uint8_t key) {
  // Looked at before the editing keys, so a caller can make a cursor key end the field instead of
  // moving within it.
  if (IsTerminator(key)) return Outcome::kFinish;
  switch (key) {
    case key::kBackspace: DeleteBefore(); return Outcome::kNextKey;
    case key::kLeft: MoveLeft(); return Outcome::kNextKey;
    case key::kRight: MoveRight(); return Outcome::kNextKey;
    case key::kHome: ClearField(); return Outcome::kNextKey;
    // Reached only when ESC is not a terminator: it is then a prefix, and "D" after it deletes
    // like Del.
    case key::kEscape: {
      uint8_t next;
      do next = WaitForKeyCode(system_);  // a further Esc is a prefix again
      while (next == key::kEscape && !NoMoreKeys(system_));
      s_.last_key = next;
      // The keys have ended: the field ends with ESC, as nothing else can come.
      if (next == key::kEscape) return Outcome::kFinish;
      if (next == 'D') {
        DeleteAt();
        return Outcome::kNextKey;
      }
      // ESC cannot be the key here, so this call goes no deeper than one level.
      return HandleFromTerminators(next);
    }
    default: break;
  }
  if (key < 0x20) {
    Beep(screen_);
    return Outcome::kNextKey;
  }
  if (s_.edit_position + 1u < size_) {
    Insert(&key, 1);
    return Outcome::kNextKey;
  }
  return Refuse(key);
}

Outcome Field::Refuse(uint8_t key) {
  s_.last_key = key;
  Beep(screen_);
  return p_.stop_on_error == 1 ? Outcome::kFinish : Outcome::kNextKey;
}

void Field::Insert(const uint8_t* bytes, unsigned count) {
  unsigned from = s_.edit_position;
  unsigned length = Length();
  unsigned tail_length = length - from;
  // Put aside first, since the new bytes overwrite the place where the tail stood.
  for (unsigned i = 0; i < tail_length; ++i) s_.tail[i] = s_.work[from + i];
  for (unsigned i = 0; i < count; ++i) s_.work[from + i] = bytes[i];
  unsigned position = from + count;
  unsigned keep = tail_length;
  // A full field loses characters at its end: with size 10, 2 bytes put at position 3 of an 8-byte
  // text leave room for 4 of the 5 tail bytes. The callers have checked that the new bytes
  // themselves fit, so the difference is not negative.
  if (position + keep > size_ - 1) keep = size_ - 1 - position;
  for (unsigned i = 0; i < keep; ++i) s_.work[position + i] = s_.tail[i];
  s_.work[position + keep] = 0;
  // The text never ends in half a double-byte character.
  if (keep > 0 && keep < tail_length && StartsDoubleByte(position + keep - 1)) s_.work[position + keep - 1] = 0;
  s_.edit_position = static_cast<uint16_t>(position);
  if (p_.display == 1) RedrawFrom(from);
}

void Field::DeleteBefore() {
  unsigned position = s_.edit_position;
  if (position == 0) {
    Beep(screen_);
    return;
  }
  unsigned width = DoubleByteBefore(position) ? 2 : 1;
  unsigned length = Length();
  // Runs up to and including the length, so the closing zero moves along with the text.
  for (unsigned i = position; i <= length; ++i) s_.work[i - width] = s_.work[i];
  s_.edit_position = static_cast<uint16_t>(position - width);
  if (p_.display == 1) RedrawFrom(s_.edit_position);
}

void Field::DeleteAt() {
  unsigned position = s_.edit_position;
  if (position + 1 >= size_ || s_.work[position] == 0) {
    Beep(screen_);
    return;
  }
  // A lead byte at the very end counts as one byte; a width of 2 would step over the closing zero.
  unsigned width = StartsDoubleByte(position) && s_.work[position + 1] != 0 ? 2 : 1;
  unsigned length = Length();
  for (unsigned i = position + width; i <= length; ++i) s_.work[i - width] = s_.work[i];
  if (p_.display == 1) RedrawFrom(position);
}

void Field::MoveLeft() {
  if (s_.edit_position == 0) {
    Beep(screen_);
    return;
  }
  // Without display the position is left where it is.
  if (p_.display != 1) return;
  RemoveHighlight();
  s_.edit_position = static_cast<uint16_t>(s_.edit_position - (DoubleByteBefore(s_.edit_position) ? 2 : 1));
  // The cursor must be moved first, because PutHighlight marks the cell under it.
  SetCursor(screen_, s_.start_row, ColumnOf(s_.edit_position));
  PutHighlight();
}

void Field::MoveRight() {
  unsigned position = s_.edit_position;
  if (position + 1 >= size_ || s_.work[position] == 0) {
    Beep(screen_);
    return;
  }
  if (p_.display != 1) return;
  RemoveHighlight();
  unsigned step = StartsDoubleByte(position) && s_.work[position + 1] != 0 ? 2 : 1;
  s_.edit_position = static_cast<uint16_t>(position + step);
  SetCursor(screen_, s_.start_row, ColumnOf(s_.edit_position));
  PutHighlight();
}

void Field::ClearField() {
  s_.work[0] = 0;
  s_.edit_position = 0;
  if (p_.display == 1) RedrawFrom(0);
}

void Field::RemoveHighlight() {
  if (p_.highlight != 1 || highlight_row_ < 0) return;
  // The cells get the normal attribute back, and the row is then marked as empty so that a second
  // call does nothing.
  uint8_t attribute = ToDisplayAttribute(screen_, p_.normal_attribute);
  for (int i = 0; i < highlight_cells_; ++i)
    SetCellAttribute(screen_, highlight_row_, highlight_column_ + i, attribute);
  highlight_row_ = -1;
}

void Field::PutHighlight() {
  if (p_.highlight != 1) return;
  CursorPosition cursor = GetCursor(screen_);
  int row = cursor.row;
  int column = cursor.column;
  highlight_row_ = row;
  highlight_column_ = column;
  highlight_cells_ = StartsDoubleByte(s_.edit_position) ? 2 : 1;
  uint8_t attribute = ToDisplayAttribute(screen_, p_.highlight_attribute);
  for (int i = 0; i < highlight_cells_; ++i) SetCellAttribute(screen_, row, column + i, attribute);
  SetCursor(screen_, row, column);
}

// Blanks the field from a position on and draws the text behind it again.
void Field::RedrawFrom(unsigned from) {
  // The old highlight goes first, while its place is still known. Blanking reaches to the end of
  // the field, so a text that became shorter leaves no old characters behind: from position 3 of a
  // size of 10, 7 cells are cleared.
  RemoveHighlight();
  int row = s_.start_row;
  BlankCells(screen_, row, ColumnOf(from), static_cast<int>(size_ - from));
  SetCursor(screen_, row, ColumnOf(from));
  for (unsigned i = from; s_.work[i] != 0; ++i) PutCharAdvance(screen_, s_.work[i]);
  SetCursor(screen_, row, ColumnOf(s_.edit_position));
  PutHighlight();
}

uint8_t Field::Finish() {
  unsigned length = Length();
  if (p_.text) {
    for (unsigned i = 0; i < length; ++i) p_.text[i] = s_.work[i];
    // The end byte comes on top of the text, so the caller's buffer needs as many bytes as the
    // field size.
    p_.text[length] = p_.end_byte;
  }
  s_.length = static_cast<uint16_t>(length);
  // Read by Start when the next call resumes; the cursor column below serves the same purpose.
  s_.remembered_position = s_.edit_position;
  CursorPosition cursor = GetCursor(screen_);
  s_.cursor_row = static_cast<uint8_t>(cursor.row);
  s_.cursor_column = static_cast<uint8_t>(cursor.column);
  return s_.last_key;
}

}  // namespace

uint8_t LineInputField(System& system) {
  Field field(system);
  field.Start();
  uint8_t mode = field.mode();
  bool first = true;
  while (true) {
    uint8_t key;
    if (first && (mode == kFieldGivenKey || mode == kFieldGivenKeyThenWait)) {
      key = system.line_input.params.given_key;
    } else if (mode == kFieldOneWaitingKey) {
      key = ReadKeyCode(system);
      if (key == 0) {
        // Finish returns the last key, which would otherwise be the one from an earlier call; 0
        // tells the caller that no key was waiting.
        system.line_input.state.last_key = 0;
        return field.Finish();
      }
    } else {
      key = WaitForKeyCode(system);
    }
    first = false;
    Outcome outcome = field.Handle(key);
    // In the two single-key modes the field is left after one key even if it could go on; the
    // caller resumes it with the next.
    if (outcome == Outcome::kFinish || mode == kFieldOneWaitingKey || mode == kFieldGivenKey)
      return field.Finish();
  }
}

// Continues an existing entry with a key the caller has already read, which is handled as the
// first key at the end of the text. Up and Down end the field, so the caller can move to another
// entry. When the command prefix ends it, the letter belonging to it is still owed and comes with
// the next key read.
uint8_t EditEntryInPlace(System& system, uint8_t* text, uint16_t field_size, uint8_t first_key,
                         uint8_t normal_attribute, uint8_t highlight_attribute, bool function_keys_end) {
  InputFieldParams& p = system.line_input.params;
  p.text = text;
  p.end_byte = 0;
  p.field_size = field_size;
  p.display = 1;
  p.stop_on_error = 0;
  p.mode = kFieldGivenKeyThenWait;
  p.given_key = first_key;
  p.resume = 0;
  p.terminators[0] = key::kEscape;
  p.terminators[1] = key::kUp;
  p.terminators[2] = key::kDown;
  // Enter ends the field before the terminators are looked at, so its
  // place can hold the command prefix.
  p.terminators[3] = function_keys_end ? key::kCommandPrefix : key::kEnter;
  p.highlight = 1;
  p.normal_attribute = normal_attribute;
  p.highlight_attribute = highlight_attribute;
  return LineInputField(system);
}

}  // namespace peliotre
