#pragma once
// The platform a fuzz target runs PELIOTRE on: the test clock, a scripted
// keyboard, a counting speaker and DOS files in a fresh directory of its own.
#include <stdlib.h>

#include <string>

#include "core/system.h"

namespace peliotre {

struct FuzzHost {
  std::string directory = MakeDirectory();
  TestClock clock;
  ScriptedKeyboard keyboard;
  CountingSpeaker speaker;
  DosFiles files{directory};
  ClockIdleWaiter idle{clock};
  PosixChildRunner child;
  Platform platform{clock, keyboard, speaker, files, idle, child};

 private:
  static std::string MakeDirectory() {
    char pattern[] = "/tmp/peliotre-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
  }
};

}  // namespace peliotre
