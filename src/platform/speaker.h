#pragma once
#include <cstdio>

namespace peliotre {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Beep() = 0;
};

// The terminal bell.
class TerminalBell final : public Speaker {
 public:
  explicit TerminalBell(bool enabled) : enabled_(enabled) {}
  void Beep() override;

 private:
  bool enabled_;
};

class CountingSpeaker final : public Speaker {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

}  // namespace peliotre
