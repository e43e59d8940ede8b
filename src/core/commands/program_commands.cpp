// The program commands: C, "Start of program" (the program-file prompt,
// then the loader in its Normal mode), and D, the end of a running program.
#include <cstdio>

#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/snapshot.h"
#include "script/interpreter.h"
#include "script/loader.h"
#include "script/messages.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"
#include "ui/modal_wait.h"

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


void CommandEndProgram(System& system) {
  if (!system.options.program_running) {
    ShowNoticeBox(system, " Program operation end", "\x1b[36mThe program operation is not done just now");
    TickPause(system);
    RestoreScreen(system.screen);
    return;
  }
  uint8_t answer = TwoChoiceQuestion(system, " Is the program interrupted?", LabelPair::kYesNo);
  RestoreScreen(system.screen);
  if (answer != '1') return;
  PutStringKeepingColour(system, "\r\n\x1b[46mProgram operation end \r\n");
  system.script.loader.keep_data = false;  // stopped by the operator: the memories go too
  StopProgram(system);
}

}  // namespace peliotre
