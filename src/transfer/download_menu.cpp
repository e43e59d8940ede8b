// Menu command L (F6): the protocol, for XMODEM the file name, then the
// receive in the background.
#include "common/key_codes.h"
#include "core/choice_dialog.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "dos/file_list.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "transfer/binary_download.h"
#include "transfer/transfer_common.h"

namespace peliotre {

void CommandBinaryDownload(System& system) {
  if (system.transfer.receive_running || system.transfer.send_running) {
    Beep(system.screen);  // one transfer at a time
    return;
  }
  uint8_t choice = ChooseProtocol(system, false);
  if (choice == 0) return;
  const char* name = "";
  if (choice <= 3) {
    SaveScreen(system.screen);
    DrawBox(system, 1, 1, 3, 60, " Please input the file name", colour_code::kCyanReverse);
    FilePromptResult answer = FilePrompt(system, FilePurpose::kBinaryDownload);
    RestoreScreen(system.screen);
    if (answer.key == key::kEscape || answer.length == 0) return;
    name = system.file_selection.name;
  }
  StartBinaryDownload(system, static_cast<ProtocolChoice>(choice), name);
}

}  // namespace peliotre
