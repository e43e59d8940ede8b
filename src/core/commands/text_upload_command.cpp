// Command A (F5), the text upload: normal or high speed, the file prompt,
// then the file sent; T in the file list types a file instead and comes back
// to the list.
#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/snapshot.h"
#include "serial/text_upload.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"

namespace peliotre {
namespace {

void ShowFileError(System& system) { ShowMessageAndPause(system, "\r\n\x1b[41m Error in operation of file\r\n"); }

}  // namespace

void CommandTextUpload(System& system) {
  uint8_t answer = AskHighSpeedSend(system);
  if (answer != '1' && answer != '2') return;
  while (true) {
    SaveScreen(system.screen);
    DrawBox(system, 1, 1, 3, 60, " Please input the file name", colour_code::kCyanReverse);
    FilePromptResult chosen = FilePrompt(system, FilePurpose::kTextUpload);
    RestoreScreen(system.screen);
    if (chosen.key == key::kEscape || chosen.length == 0) return;
    const char* name = system.file_selection.name;
    if (system.file_selection.display_mode) {
      // T in the list: the file is typed, then the same list comes back.
      if (DisplayTextFile(system, name) != upload_result::kDone) {
        system.file_selection.display_mode = false;
        system.file_selection.keep_list = false;
        ShowFileError(system);
        return;
      }
      continue;
    }
    uint8_t result = UploadTextFile(system, name, answer == '1');
    if (result != upload_result::kDone) ShowFileError(system);
    return;
  }
}

}  // namespace peliotre
