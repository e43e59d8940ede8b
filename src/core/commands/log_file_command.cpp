// Command B (F4), the log file: the name prompt, then the log opened for
// appending, or closed when the name is left empty.
#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "serial/log_capture.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"

namespace peliotre {

void CommandLogFile(System& system) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 3, 60, " Please input the file name", colour_code::kCyanReverse);
  if (system.log.log_open) {
    WriteAt(system, 3, 2, colour_code::kYellowReverse, "Log file: ");
    PutString(system.screen, system.log.log_name);
  }
  FilePromptResult answer = FilePrompt(system, FilePurpose::kLogFile);
  RestoreScreen(system.screen);
  if (answer.key == key::kEscape) return;
  if (answer.length == 0) {
    bool was_open = system.slots.IsOpen(slot::kLog);
    CloseLogFile(system);
    ShowMessageAndPause(system, was_open ? "\x1b[32mDownload end " : "\x1b[35mDiscontinued");
    return;
  }
  if (OpenLogFile(system, system.file_selection.name) != 0)
    ShowMessageAndPause(system, "\r\n\x1b[41m Error in operation of file\r\n");
}

}  // namespace peliotre
