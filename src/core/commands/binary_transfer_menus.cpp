// The binary transfer menus: L (F6) and M (F7), the protocol, the file name
// (a YMODEM receive takes the sender's), then the transfer in the background.
#include "common/key_codes.h"
#include "core/menu_commands.h"
#include "core/system.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "transfer/binary_download.h"
#include "transfer/binary_upload.h"
#include "transfer/transfer_common.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"

namespace peliotre {

void CommandBinaryDownload(System& system) {
  if (system.transfer.Runs()) {
    Beep(system.screen);  // one transfer at a time
    return;
  }
  uint8_t choice = ChooseProtocol(system, false);
  if (choice == 0) return;
  const char* name = "";
  if (!IsYmodem(static_cast<ProtocolChoice>(choice))) {
    SaveScreen(system.screen);
    DrawBox(system, 1, 1, 3, 60, " Please input the file name", colour_code::kCyanReverse);
    FilePromptResult answer = FilePrompt(system, FilePurpose::kBinaryDownload);
    RestoreScreen(system.screen);
    if (answer.key == key::kEscape || answer.length == 0) return;
    name = system.file_selection.name;
  }
  StartBinaryDownload(system, static_cast<ProtocolChoice>(choice), name);
}

void CommandBinaryUpload(System& system) {
  if (system.transfer.Runs()) {
    Beep(system.screen);  // one transfer at a time
    return;
  }
  uint8_t protocol = ChooseProtocol(system, true);
  if (protocol == 0) return;
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 3, 60, " Please input the file name", colour_code::kCyanReverse);
  FilePromptResult chosen = FilePrompt(system, FilePurpose::kBinaryUpload);
  RestoreScreen(system.screen);
  if (chosen.key == key::kEscape || chosen.length == 0) return;
  StartBinaryUpload(system, protocol, system.file_selection.name);
}

}  // namespace peliotre
