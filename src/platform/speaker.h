#pragma once
#include <chrono>

namespace peliotre {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Beep() = 0;
};

// The terminal bell: rung and left to the terminal, which times its own
// tone. Bells closer together than the PC's tone (6 hundredths) sound as
// one, as back-to-back tones did.
class TerminalBell final : public Speaker {
 public:
  static constexpr std::chrono::milliseconds kToneLength{60};
  explicit TerminalBell(bool enabled, int fd = 1) : enabled_(enabled), fd_(fd) {}
  void Beep() override;

 private:
  bool enabled_;
  int fd_;
  std::chrono::steady_clock::time_point last_rung_{};
  bool rung_ = false;
};

class CountingSpeaker final : public Speaker {
 public:
  void Beep() override { ++beeps; }
  int beeps = 0;
};

}  // namespace peliotre
