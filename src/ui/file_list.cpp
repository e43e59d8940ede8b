/*
 * Asks for a file name in a one-row field and, when the name holds wildcards and the purpose
 * allows a list, lets the operator choose from the matching files. FilePrompt hands over to Ask,
 * which repeats editing, checking and listing until a name is accepted or the prompt is cancelled.
 * RunFileList shows a window of at most 20 rows on a buffer of 70 matches and fetches further
 * matches one at a time. The state lives in system.file_selection, so a list can be shown again by
 * a later prompt; the pattern must be set before the list runs.
 */
#include "ui/file_list.h"

#include <cstring>

#include "common/key_codes.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/video.h"
#include "ui/choice_dialog.h"
#include "ui/line_input_field.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kNameTooLong = 0xFF;  // internal: a chosen name that does not fit the name buffer
constexpr char kWrongName[] = "\r\n\x1b[41m Input file name is wrong     \r\n";
static_assert(sizeof StartupOptions{}.upload_prompt == kFileNameCapacity + 1,
              "a remembered name is kept whole");

// Must name the same purposes for which DefaultOf returns a buffer, since Ask writes the accepted
// name there without testing for null.
bool HasListPurpose(FilePurpose purpose) {
  return purpose == FilePurpose::kProgramStart || purpose == FilePurpose::kTextUpload ||
         purpose == FilePurpose::kBinaryUpload;
}

// Returns the stored option itself, not a copy: Ask reads the first suggestion from it and writes
// the typed name back.
char* DefaultOf(System& system, FilePurpose purpose) {
  switch (purpose) {
    case FilePurpose::kProgramStart: return system.startup.program_prompt;
    case FilePurpose::kTextUpload: return system.startup.upload_prompt;
    case FilePurpose::kBinaryUpload: return system.startup.binary_prompt;
    default: return nullptr;
  }
}

const char* TitleOf(FilePurpose purpose) {
  switch (purpose) {
    case FilePurpose::kProgramStart: return " Program Start";
    case FilePurpose::kTextUpload: return " File Selection CR,T";
    default: return " Binary up file CR";
  }
}

bool IsSeparator(char c) { return c == '\\' || c == ':' || c == '/'; }

// Length of the directory part: up to and including the last separator.
size_t DirectoryLength(const char* name) {
  // "C:\A\B.TXT" gives 5 and "C:B.TXT" gives 2; a name without a separator gives 0.
  size_t length = 0;
  for (size_t i = 0; name[i]; ++i)
    if (IsSeparator(name[i])) length = i + 1;
  return length;
}

// A name is right when its base part (before the last ".") is not empty.
bool NameIsRight(const char* name) {
  // The dot is looked for behind the directory part only, so a dot in a directory name does not
  // count. ".TXT" and "C:\" are both refused.
  const char* file = name + DirectoryLength(name);
  const char* dot = std::strrchr(file, '.');
  size_t base = dot ? static_cast<size_t>(dot - file) : std::strlen(file);
  return base > 0;
}

// The target needs capacity + 1 bytes, as the closing zero comes on top of the capacity.
void CopyLimited(char* target, const char* source, size_t capacity) {
  size_t n = 0;
  for (; n < capacity && source[n]; ++n) target[n] = source[n];
  target[n] = 0;
}

// Passes over names too long for an entry and those beginning with a dot, "." and ".." among them.
bool Fits(const char* name) { return std::strlen(name) <= kMatchNameCapacity && name[0] != '.'; }

void ShowWrongName(System& system) {
  DialogBeep(system);
  PutString(system.screen, kWrongName);
  // The message carries its own colour, so the field's yellow is set again before its cells are
  // blanked for the next edit.
  SetColourCode(system.screen, colour_code::kYellow, 1);
  SetCursor(system.screen, 1, 1);
  for (unsigned i = 0; i < kFileNameCapacity; ++i) PutCharAdvance(system.screen, ' ');
}

uint8_t EditName(System& system, FileSelection& selection) {
  SetCursor(system.screen, 1, 1);
  SetColourCode(system.screen, colour_code::kYellow, 1);
  InputFieldParams& p = system.line_input.params;
  // The field edits the name in place and writes it back however it ends, with ESC too.
  p.text = reinterpret_cast<uint8_t*>(selection.name);
  p.end_byte = 0;
  // One place is kept for the end byte, so at most 57 characters can be typed.
  p.field_size = kFileNameCapacity;
  p.display = 1;
  p.stop_on_error = 0;
  p.mode = kFieldWaitForTerminator;
  p.resume = 0;
  // Each slot is overwritten because the parameter record is shared, and keys left by another
  // caller would end this field. Enter ends it without being listed.
  for (uint8_t& t : p.terminators) t = key::kEscape;
  p.highlight = 1;
  p.normal_attribute = 0xC1;
  p.highlight_attribute = 0xC5;
  return LineInputField(system);
}

// The chosen entry after the directory part of the pattern.
bool CopyChosen(FileSelection& selection) {
  // The first visible entry counts from 0 and the highlight from 1: first_visible 3 with highlight
  // 2 is entry 4.
  unsigned index = selection.first_visible + selection.highlight - 1u;
  const char* entry = index < selection.match_count ? selection.matches[index] : "";
  // Matches come without a path, so the pattern's directory is put in front: "C:\A\*.TXT" and
  // "B.TXT" give "C:\A\B.TXT". The length is checked before anything is copied, and a name that
  // does not fit leaves the name empty.
  size_t directory = DirectoryLength(selection.pattern);
  if (directory + std::strlen(entry) > kFileNameCapacity) {
    selection.name[0] = 0;
    selection.name_length = 0;
    return false;
  }
  std::memcpy(selection.name, selection.pattern, directory);
  std::strcpy(selection.name + directory, entry);
  selection.name_length = static_cast<uint8_t>(std::strlen(selection.name));
  selection.chosen_from_list = true;
  return true;
}

void ShowNoCorrespondence(System& system) {
  DialogBeep(system);
  DrawBox(system, 1, 1, 3, 20, "hit any key", colour_code::kCyanReverse);
  WriteAt(system, 2, 2, colour_code::kWhite, "no correspondence");
  WaitForKeyCode(system);
}

FilePromptResult Ask(System& system, FileSelection& selection, FilePurpose purpose) {
  bool from_default = true;
  // Set when the last choice was made with "T". It is used up here and skips the editing, so the
  // prompt goes straight to the list with its old position.
  bool show_list_again = selection.display_mode;
  selection.display_mode = false;
  if (!show_list_again) {
    selection.keep_list = false;
    selection.highlight = 1;
    selection.first_visible = 0;
  }
  while (true) {
    if (!show_list_again) {
      const char* initial = from_default && DefaultOf(system, purpose) ? DefaultOf(system, purpose) : "";
      CopyLimited(selection.name, initial, kFileNameCapacity);
      uint8_t key = EditName(system, selection);
      if (key == key::kEscape) return {key::kEscape, 0};
      from_default = false;
      // An empty name has length 0 like a cancelled prompt; the key tells the two apart.
      if (selection.name[0] == 0) return {key, 0};
      bool wildcard = HasWildcard(selection.name);
      if (!NameIsRight(selection.name) || (!HasListPurpose(purpose) && wildcard)) {
        ShowWrongName(system);
        continue;
      }
      selection.name_length = static_cast<uint8_t>(std::strlen(selection.name));
      if (!HasListPurpose(purpose)) return {key, selection.name_length};
      CopyLimited(DefaultOf(system, purpose), selection.name, kFileNameCapacity);
      // The pattern is kept apart because choosing an entry overwrites the name.
      std::strcpy(selection.pattern, selection.name);
      if (purpose == FilePurpose::kProgramStart) {
        // Program names are typed without their extension.
        if (std::strchr(selection.name + DirectoryLength(selection.name), '.')) {
          ShowWrongName(system);
          continue;
        }
        if (!wildcard) return {key, selection.name_length};
        // Leaves room for the four characters of ".PRG": a pattern of 54 characters just fits, one
        // of 55 is refused.
        if (std::strlen(selection.pattern) + 4 > kFileNameCapacity) {
          ShowWrongName(system);
          continue;
        }
        std::strcat(selection.pattern, ".PRG");
      } else if (!wildcard) {
        return {key, selection.name_length};
      }
    }
    show_list_again = false;
    uint8_t result;
    do {
      // kEdgeAbove asks for a new search, because the first matches have been pushed out of the
      // buffer. RunFileList has cleared keep_list by then, so the next call searches from the
      // beginning.
      result = RunFileList(system);
      if (result == kEdgeAbove) selection.highlight = 1;
    } while (result == kEdgeAbove);
    if (result == key::kEscape) return {key::kEscape, 0};
    if (result == kNameTooLong) {
      ShowWrongName(system);
      continue;
    }
    // A choice with "T" is reported as Enter too; display_mode makes the difference.
    return {key::kEnter, selection.name_length};
  }
}

}  // namespace

bool StartFileSearch(System& system, const char* pattern) {
  FileSelection& selection = system.file_selection;
  selection.match_count = 0;
  selection.first_visible = 0;
  selection.search_finished = false;
  selection.buffer_shifted = false;
  DosFiles& files = system.platform.files;
  bool found = files.FindFirst(pattern, 0, &selection.search);
  while (found) {
    if (Fits(selection.search.name.c_str()))
      CopyLimited(selection.matches[selection.match_count++], selection.search.name.c_str(), kMatchNameCapacity);
    // A full buffer leaves the search open, with its place held in selection.search for
    // FetchNextMatch.
    if (selection.match_count == kMatchCapacity) break;
    found = files.FindNext(&selection.search);
  }
  if (!found) selection.search_finished = true;
  selection.visible_count =
      static_cast<uint8_t>(selection.match_count < kVisibleRowsMax ? selection.match_count : kVisibleRowsMax);
  return selection.match_count > 0;
}

bool FetchNextMatch(System& system) {
  FileSelection& selection = system.file_selection;
  while (system.platform.files.FindNext(&selection.search)) {
    const char* name = selection.search.name.c_str();
    if (!Fits(name)) continue;
    // RunFileList comes here only with an unfinished search, which means all 70 slots are in use.
    // Each entry moves down one slot and the new name takes the last; first_visible stays the
    // same, yet the window shows the list one entry further on.
    std::memmove(selection.matches[0], selection.matches[1], sizeof selection.matches[0] * (kMatchCapacity - 1));
    CopyLimited(selection.matches[selection.match_count - 1], name, kMatchNameCapacity);
    selection.buffer_shifted = true;
    return true;
  }
  selection.search_finished = true;
  return false;
}

uint8_t RunFileList(System& system) {
  FileSelection& selection = system.file_selection;
  if (!selection.keep_list && !StartFileSearch(system, selection.pattern)) {
    ShowNoCorrespondence(system);
    return key::kEscape;
  }
  // Holds for one showing only; "T" sets it again.
  selection.keep_list = false;
  while (true) {
    ChoiceDialog dialog;
    dialog.top = 1;
    dialog.left = 1;
    // Two rows more than the entries, for the top and bottom edges: 7 entries make a box of 9
    // rows.
    dialog.bottom = static_cast<uint8_t>(selection.visible_count + 2);
    dialog.right = 32;
    dialog.title = TitleOf(selection.purpose);
    dialog.frame_colour = colour_code::kCyanReverse;
    dialog.items = selection.matches[selection.first_visible];
    dialog.item_distance = sizeof selection.matches[0];
    dialog.item_width = kMatchNameShown;
    dialog.item_count = selection.visible_count;
    dialog.last_selectable = selection.visible_count;
    dialog.highlight = selection.highlight;
    dialog.edge_report = true;
    uint8_t key = RunChoiceDialog(system, dialog);
    // Stored before the key is examined, since CopyChosen works from the record and not from the
    // dialog.
    selection.highlight = dialog.highlight;
    if (dialog.chosen_by_enter) return CopyChosen(selection) ? key::kEnter : kNameTooLong;
    if (key == key::kEscape) {
      CopyChosen(selection);
      return key::kEscape;
    }
    if ((key == 'T' || key == 't') && selection.purpose == FilePurpose::kTextUpload) {
      if (!CopyChosen(selection)) return kNameTooLong;
      selection.keep_list = true;
      selection.display_mode = true;
      return 'T';
    }
    if (key == kEdgeAbove) {
      if (selection.first_visible > 0) {
        --selection.first_visible;
        continue;
      }
      // At the top of the buffer, earlier matches can be missing only if it was shifted; otherwise
      // the beep is all that happens.
      DialogBeep(system);
      if (selection.buffer_shifted) return kEdgeAbove;
      continue;
    }
    if (key == kEdgeBelow) {
      // The window moves through the held entries first: of 30 matches, first_visible goes up to
      // 10. Only behind the last one is the search continued, and a finished search is not asked
      // again.
      if (selection.first_visible + selection.visible_count < selection.match_count) {
        ++selection.first_visible;
      } else if (selection.search_finished || !FetchNextMatch(system)) {
        DialogBeep(system);
      }
      continue;
    }
    DialogBeep(system);
  }
}

FilePromptResult FilePrompt(System& system, FilePurpose purpose) {
  FileSelection& selection = system.file_selection;
  // Set before Ask, because the list takes its title and the meaning of "T" from it.
  selection.purpose = purpose;
  selection.chosen_from_list = false;
  bool was_hidden = system.screen.state.cursor_hidden != 0;
  HideCursor(system.screen);
  FilePromptResult result = Ask(system, selection, purpose);
  // A result of length 0 also empties the name, so nothing typed or chosen before a cancel stays
  // behind.
  if (result.length == 0) selection.name[0] = 0;
  selection.name_length = result.length;
  if (!was_hidden) ShowCursor(system.screen);
  return result;
}

}  // namespace peliotre
