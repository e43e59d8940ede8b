// Menu command C, "Start of program": the program-file prompt, then the
// loader in its Normal mode.
#include <cstdio>

#include "common/key_codes.h"
#include "core/choice_dialog.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "dos/file_list.h"
#include "screen/snapshot.h"
#include "script/loader.h"
#include "script/messages.h"

namespace peliotre {

void CommandStartProgram(System& system) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 3, 60, " Input the program file name", colour_code::kCyanReverse);
  FilePromptResult answer = FilePrompt(system, FilePurpose::kProgramStart);
  RestoreScreen(system.screen);
  if (answer.key == key::kEscape || answer.length == 0) return;

  LoaderState& loader = system.script.loader;
  const FileSelection& selection = system.file_selection;
  // A typed name comes without extension; a name from the list has its own.
  std::snprintf(loader.program_file_name, sizeof loader.program_file_name, "%s%s", selection.name,
                selection.chosen_from_list ? "" : ".PRG");
  if (system.slots.OpenRegularFile(slot::kReader, loader.program_file_name) != 0) {
    Say(system, "\r\n\x1b[41m Error in operation of file\r\n");
    TickPause(system);
    return;
  }
  loader.keep_data = false;
  loader.mode = LoadMode::kNormal;
  loader.save_screen = true;
  LoadProgram(system);
}

}  // namespace peliotre
