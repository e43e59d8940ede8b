#pragma once
// The PC and DOS services the system runs on, gathered for the System object.
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/idle_wait.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace peliotre {

class SerialDevices;  // the devices behind COM1 and COM2 (serial/)

struct Platform {
  Clock& clock;
  Keyboard& keyboard;
  Speaker& speaker;
  DosFiles& files;
  IdleWaiter& idle;
  ChildRunner& child;
};

}  // namespace peliotre
