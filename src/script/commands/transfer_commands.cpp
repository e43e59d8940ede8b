// The script commands of the background file transfers.
#include <cstring>

#include "core/system.h"
#include "script/commands/handlers.h"
#include "script/interpreter.h"
#include "script/parsing.h"
#include "transfer/binary_download.h"
#include "transfer/binary_upload.h"
#include "transfer/transfer_common.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

// TransferArguments::name is one byte longer than this, so a name of exactly 57 bytes still has
// room for its closing 0.
constexpr unsigned kTransferNameLimit = 57;

struct TransferArguments {
  char name[kTransferNameLimit + 1] = "";
  ProtocolChoice protocol = ProtocolChoice::kXmodemChecksum;
};

ProtocolChoice ProtocolOfDigit(uint8_t digit) {
  // '3' gives the enumerator with value 3. Any other byte falls back to the checksum protocol,
  // including the 0 read when nothing follows the comma.
  return digit >= '1' && digit <= '5' ? static_cast<ProtocolChoice>(digit - '0') : ProtocolChoice::kXmodemChecksum;
}

// The name (typed, or "$" and a string memory) and the protocol digit after
// ","; false after the command error. During the check pass a memory's name
// is not known yet and stays empty.
bool ReadTransferArguments(System& system, TransferArguments* arguments) {
  ScriptState& state = system.script.state;
  // The cursor stands on the command code, so the argument begins one byte later.
  unsigned position = state.argument_cursor + 1u;
  const uint8_t* name = nullptr;
  uint8_t terminator = 0;
  unsigned length = 0;
  if (ArgumentByte(system, position) == '$') {
    state.argument_cursor = static_cast<uint16_t>(position);
    uint8_t memory = 0;
    if (ReadStringRef(system, &memory) != 0) {
      CommandError(system);
      return false;
    }
    // ReadStringRef moves the cursor over the reference, so the byte it now stands on decides
    // whether a protocol digit follows.
    position = state.argument_cursor;
    terminator = ArgumentByte(system, position);
    if (!state.checking) {
      name = system.script.memories.strings[memory];
      // The scan looks one byte past the limit: a result of 58 means the name is too long, and the
      // test below refuses it.
      length = static_cast<unsigned>(strnlen(reinterpret_cast<const char*>(name), kTransferNameLimit + 1));
    }
  } else {
    while (ArgumentByte(system, position + length) != 0 && ArgumentByte(system, position + length) != ',') ++length;
    name = system.script.program.text + position;
    terminator = ArgumentByte(system, position + length);
    position += length;
    if (length == 0) {
      CommandError(system);
      return false;
    }
  }
  // A null name means a string memory met in the check pass, so its length is not judged. A typed
  // name is judged in both passes: 57 bytes pass, 58 are an error.
  if (name && (length == 0 || length > kTransferNameLimit)) {
    CommandError(system);
    return false;
  }
  if (name) std::memcpy(arguments->name, name, length);
  arguments->name[name ? length : 0] = '\0';
  if (terminator == ',') arguments->protocol = ProtocolOfDigit(ArgumentByte(system, position + 1));
  return true;
}

}  // namespace

void HandleBindn(System& system) {
  TransferArguments arguments;
  if (!ReadTransferArguments(system, &arguments)) return;
  // While another transfer runs, the command starts nothing and still finishes, so the program
  // goes on without an error.
  if (!system.script.state.checking && !system.transfer.Runs())
    StartBinaryDownload(system, arguments.protocol, arguments.name);
  FinishCommand(system);
}

void HandleBinup(System& system) {
  TransferArguments arguments;
  if (!ReadTransferArguments(system, &arguments)) return;
  if (!system.script.state.checking && !system.transfer.Runs())
    StartBinaryUpload(system, static_cast<uint8_t>(arguments.protocol), arguments.name);
  FinishCommand(system);
}

void HandleBincan(System& system) {
  if (!system.script.state.checking) {
    RequestTransferCancel(system);
    BackgroundStep(system);
  }
  FinishCommand(system);
}

}  // namespace peliotre
