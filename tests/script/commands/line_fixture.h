#pragma once
// Programs run through the main loop against in-memory lines on COM1 and
// COM2, with a scripted peer and the test clock: each idle turn waits 10 ms
// of test time, as the main loop does while a program runs.
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "platform/serial_device.h"
#include "script/script_fixture.h"
#include "serial/uart.h"
#include "ui/modal_wait.h"

namespace peliotre::testing {

// Bytes the peer sends on a port at a time after the run began.
struct PeerLine {
  unsigned at_ms = 0;
  int port = 0;
  std::string bytes;
};

class LineScriptTest : public ScriptTest {
 protected:
  LineScriptTest() {
    com[0] = &AttachMemoryDevice(system(), 0);
    com[1] = &AttachMemoryDevice(system(), 1);
    InstallPorts(system());
    ProgramPorts(system());
  }

  // Loads the program and leaves no key behind that the loader's key wait
  // did not take.
  uint8_t LoadLines(std::initializer_list<std::string> lines) {
    uint8_t result = Load(Program(lines));
    while (sys.host.keyboard.KeyWaiting()) sys.host.keyboard.ReadKey();
    return result;
  }

  // Main-loop turns until the program stops or max_ms of test time passed;
  // the test time the run took, in ms. Until keys_until_ms a key is typed
  // in every turn.
  unsigned RunLine(std::vector<PeerLine> peer = {}, unsigned max_ms = 30000, unsigned keys_until_ms = 0) {
    const uint64_t start = sys.host.clock.TotalMicros();
    std::vector<bool> fed(peer.size(), false);
    unsigned elapsed = 0;
    while (running() && elapsed < max_ms) {
      for (size_t i = 0; i < peer.size(); ++i) {
        const PeerLine& line = peer[i];
        if (fed[i] || line.at_ms > elapsed) continue;
        com[line.port]->Feed(reinterpret_cast<const uint8_t*>(line.bytes.data()), line.bytes.size());
        fed[i] = true;
      }
      Service();
      if (elapsed < keys_until_ms) sys.host.keyboard.TypeText("k");
      // A busy turn takes real time too: 1 ms of test time each.
      if (MainLoopTurn(system())) {
        sys.host.clock.Advance(std::chrono::microseconds(1000));
      } else {
        sys.host.idle.Wait(idle_as_main_loop ? IdleUntil(peer, fed, elapsed) : 10);
      }
      Service();
      elapsed = static_cast<unsigned>((sys.host.clock.TotalMicros() - start) / 1000);
    }
    return elapsed;
  }

  // The main loop's own idle sleep, ended early by the peer's next bytes as
  // the line's wake-up would end it; -1 without a due moment or a byte.
  int IdleUntil(const std::vector<PeerLine>& peer, const std::vector<bool>& fed, unsigned elapsed) {
    int timeout = IdleTimeoutMs(system());
    for (size_t i = 0; i < peer.size(); ++i) {
      int until_byte = static_cast<int>(peer[i].at_ms) - static_cast<int>(elapsed);
      if (!fed[i] && (timeout < 0 || until_byte < timeout)) timeout = until_byte < 1 ? 1 : until_byte;
    }
    return timeout;
  }

  void Service() {
    for (int port = 0; port < 2; ++port) {
      for (int round = 0; round < 4; ++round) ServicePort(system(), port);
    }
  }

  // Idle turns sleep as long as the main loop's own idle wait would, instead
  // of 10 ms each.
  bool idle_as_main_loop = false;

  std::string Sent(int port) {
    return std::string(reinterpret_cast<const char*>(com[port]->output), com[port]->output_count);
  }
  std::string Received(int port) { return reinterpret_cast<const char*>(ReceivedText(script().receive[port])); }
  uint8_t* String(unsigned index) { return script().memories.strings[index]; }
  std::string StringText(unsigned index) { return reinterpret_cast<const char*>(String(index)); }
  void SetString(unsigned index, const std::string& text) {
    std::memset(String(index), 0, kStringSize);
    std::memcpy(String(index), text.data(), text.size() < kStringSize ? text.size() : kStringSize);
  }

  std::string ScreenText() {
    std::string text;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        text += static_cast<char>(sys->screen.cells.Read(row, column).character);
      }
      text += '\n';
    }
    return text;
  }

  MemoryDevice* com[2] = {};
};

}  // namespace peliotre::testing
