#include "serial/text_upload.h"

#include "common/file_slots.h"
#include "common/key_codes.h"
#include "common/timers.h"
#include "core/system.h"
#include "screen/display.h"
#include "screen/snapshot.h"
#include "screen/video.h"
#include "screen/window_slots.h"
#include "serial/terminal_mode.h"
#include "serial/uart.h"
#include "ui/character_reader.h"
#include "ui/choice_dialog.h"
#include "ui/file_list.h"
#include "ui/key_reader.h"
#include "ui/modal_wait.h"

namespace peliotre {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kUploadSlot = 4;  // the window slot of the upload screen
constexpr uint16_t kNormalSendWait = 50000;

// The peer's echo: every byte waiting on the current port, ESC shown as "^"
// so that it starts no sequence. Returns whether a byte came.
bool EchoPass(System& system) {
  int port = system.options.current_port & 1;
  bool any = false;
  for (uint16_t byte; (byte = GetByte(system, port)) != kNoByte;) {
    DisplayByte(system.screen, byte == key::kEscape ? '^' : static_cast<uint8_t>(byte));
    any = true;
  }
  return any;
}

struct UploadContext {
  bool high_speed = false;
  uint8_t previous = 0;  // the file's byte before this one
};

// Lines go out with CR only: the LF of a CR LF is dropped, and a lone LF
// (a file with Linux line ends) stands for the line end it marks.
bool SendUploadByte(System& system, uint8_t byte, void* context) {
  auto& upload = *static_cast<UploadContext*>(context);
  bool after_cr = upload.previous == kCarriageReturn;
  upload.previous = byte;
  if (byte == kLineFeed) {
    if (after_cr) return true;
    byte = kCarriageReturn;
  }
  SendToCurrentPort(system, byte);
  bool high_speed = upload.high_speed;
  if (!high_speed) BusyLoop(system.platform.clock, kNormalSendWait);
  for (int pass = 0; pass < (high_speed ? 2 : 6); ++pass) EchoPass(system);
  return true;
}

bool ShowFileByte(System& system, uint8_t byte, void*) {
  DisplayByte(system.screen, byte);
  return true;
}

// The upload screen: a titled bar on row 1, the keys on row 24, the text
// scrolling in between.
void OpenUploadScreen(System& system, const char* title, uint8_t frame_colour, uint8_t text_colour) {
  SaveScreen(system.screen);
  DrawBox(system, 1, 1, 1, 80, title, frame_colour);
  DrawBox(system, 24, 1, 24, 80, " S=Pause  ESC=End", frame_colour);
  SetColourCode(system.screen, text_colour, 1);
  DefineWindowSlot(system.screen, kUploadSlot, 1, 22, 0, 79, 1);
}

void CloseUploadScreen(System& system) {
  CloseWindowSlot(system.screen, kAllWindowSlots);
  RestoreScreen(system.screen);
}

// Waits for a key (consumed) or for the line to stay silent; echo passes run
// meanwhile when echo is set. Sleeps between looks until a key, a byte or
// the next second.
void DrainWait(System& system, bool echo) {
  Clock& clock = system.platform.clock;
  SecondCounter silence, total;
  StartSecondCounter(silence, kSilenceLimit);
  StartSecondCounter(total, kDrainLimit);
  while (true) {
    bool again = BackgroundStep(system);
    if (ReadKeyCode(system) != 0) return;
    if (echo && EchoPass(system)) StartSecondCounter(silence, kSilenceLimit);
    // The counters ask the clock for their next second; a byte or a key
    // wakes the sleep before it.
    if (PollSecondCounter(silence, clock).expired || PollSecondCounter(total, clock).expired) return;
    if (!again) ModalSleep(system);
  }
}

void ShowTransmitted(System& system) {
  uint8_t colour = system.screen.state.current_attribute;
  SetColourCode(system.screen, colour_code::kYellowReverse, 1);
  PutString(system.screen, "\r\n file was Transmission \r\n");
  system.screen.state.current_attribute = colour;
}

}  // namespace

uint8_t UploadTextFile(System& system, const char* name, bool high_speed) {
  if (system.slots.Open(slot::kReader, name, 0) != 0) return upload_result::kOpenFailed;
  OpenUploadScreen(system, " Text file upload", colour_code::kMagentaReverse, colour_code::kYellow);
  UploadContext context{high_speed, 0};
  CharacterReader reader;
  reader.on_byte = SendUploadByte;
  reader.context = &context;
  system.options.load_purpose = 0;
  uint8_t read = RunCharacterReader(system, reader);
  DialogBeep(system);
  if (read != 0) {
    CloseUploadScreen(system);
    return upload_result::kReadError;
  }
  DrainWait(system, true);
  DialogBeep(system);
  CloseUploadScreen(system);
  ShowTransmitted(system);
  return upload_result::kDone;
}

uint8_t DisplayTextFile(System& system, const char* name) {
  if (system.slots.Open(slot::kReader, name, 0) != 0) return upload_result::kOpenFailed;
  OpenUploadScreen(system, " File type", colour_code::kGreenReverse, colour_code::kCyan);
  CharacterReader reader;
  reader.on_byte = ShowFileByte;
  uint8_t read = RunCharacterReader(system, reader);
  if (read == 0 && reader.stop_by_escape != key::kEscape) DrainWait(system, false);
  CloseUploadScreen(system);
  return read == 0 ? upload_result::kDone : upload_result::kReadError;
}

}  // namespace peliotre
