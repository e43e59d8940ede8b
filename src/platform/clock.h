#pragma once
// Time of day and waits, as the PC's DOS clock and BIOS wait service offered them.
#include <chrono>
#include <cstdint>
#include <ctime>

namespace peliotre {

struct DosTime {
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint8_t hundredths = 0;
};

struct DosDate {
  uint16_t year = 1980;
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t weekday = 0;  // 0 Sunday
};

// One PC timer tick is 1/18.2 s: 65536 ticks of the 1.193182 MHz timer.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DosTime TimeOfDay() = 0;
  virtual DosDate Date() = 0;
  // PC timer ticks counted from an arbitrary origin; never goes back.
  virtual uint64_t Ticks() = 0;
  // Milliseconds of the wall clock since 1970 (UTC), for records of when
  // bytes arrived; follows a time the program set.
  virtual uint64_t EpochMillis() = 0;
  // Microseconds from an arbitrary origin; never goes back.
  virtual uint64_t Micros() = 0;
  // Stands for a busy wait of this length: the main loop stops, the serial
  // I/O threads keep serving the lines.
  virtual void Sleep(std::chrono::microseconds length) = 0;
  // Setting the date or time: the system clock where allowed, else an offset
  // kept by the process so that programs see what they set. false: refused,
  // as DOS refuses a date outside 1980..2099 or not in the calendar, and a
  // time beyond 23:59:59.99.
  virtual bool SetDate(const DosDate& date) = 0;
  virtual bool SetTime(const DosTime& time) = 0;

  // What the waits that looked at the clock since the last TakeDue need to
  // see next: a change of its seconds value, or of its hundredths. An idle
  // main loop sleeps until then, and no longer wakes every hundredth for a
  // wait that counts seconds.
  enum class Due : uint8_t { kNothing, kNextSecond, kNextHundredth };
  void Want(Due due) {
    if (due > due_) due_ = due;
  }
  Due TakeDue() {
    Due due = due_;
    due_ = Due::kNothing;
    return due;
  }

 private:
  Due due_ = Due::kNothing;
};

// The local wall clock with hundredths of a second.
class SystemClock final : public Clock {
 public:
  DosTime TimeOfDay() override;
  DosDate Date() override;
  uint64_t Ticks() override;
  uint64_t EpochMillis() override;
  uint64_t Micros() override;
  void Sleep(std::chrono::microseconds length) override;
  bool SetDate(const DosDate& date) override;
  bool SetTime(const DosTime& time) override;

 private:
  std::chrono::system_clock::time_point Now() const;
  // The local calendar time of a second; the last one is kept, as every
  // main-loop turn asks for the time and the second rarely changes.
  const std::tm& LocalTimeOf(std::time_t second);
  std::chrono::system_clock::duration offset_{};
  std::time_t cached_second_ = -1;
  std::tm cached_tm_{};
};

// A clock that moves only when told to (or when something sleeps on it), so
// that tests of 1.1 s pauses and 7 s time-outs take no real time.
class TestClock final : public Clock {
 public:
  DosTime TimeOfDay() override;
  DosDate Date() override;
  uint64_t Ticks() override;
  // The test clock's microseconds as milliseconds past 1970.
  uint64_t EpochMillis() override { return micros_ / 1000; }
  // Only the clock's moving counts: setting the time does not.
  uint64_t Micros() override { return moved_; }
  void Sleep(std::chrono::microseconds length) override { Advance(length); }
  bool SetDate(const DosDate& date) override;
  bool SetTime(const DosTime& time) override;

  void Advance(std::chrono::microseconds length);
  void SetMicrosOfDay(uint64_t micros) { micros_ = micros; }
  uint64_t MicrosOfDay() const { return micros_ % kMicrosPerDay; }
  uint64_t TotalMicros() const { return micros_; }
  // Called on every Sleep and Advance, after the clock moved (lets a test
  // feed a peer's bytes while the code under test waits).
  void SetOnAdvance(void (*hook)(void*), void* context) {
    hook_ = hook;
    hook_context_ = context;
  }

 private:
  static constexpr uint64_t kMicrosPerDay = 86'400'000'000ULL;
  uint64_t micros_ = 12ULL * 3600 * 1'000'000;  // noon, far from midnight
  uint64_t moved_ = 0;
  DosDate date_{2026, 12, 22, 2};
  void (*hook_)(void*) = nullptr;
  void* hook_context_ = nullptr;
};

}  // namespace peliotre
