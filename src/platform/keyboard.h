#pragma once
// The BIOS keyboard: keystrokes as 16-bit words, scan code in the high byte
// and character code in the low byte (0 for keys without a character).
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace peliotre {

namespace scan {
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
inline constexpr uint8_t kAltH = 0x23;
}  // namespace scan

constexpr uint16_t KeyWord(uint8_t scan_code, uint8_t character) {
  return static_cast<uint16_t>(scan_code << 8 | character);
}

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // BIOS function 01h: is a keystroke waiting?
  virtual bool KeyWaiting() = 0;
  // BIOS function 00h: the next keystroke, or 0 when none is waiting.
  virtual uint16_t ReadKey() = 0;
  // No key is waiting and none can come any more (stdin ended).
  virtual bool InputEnded() { return false; }
};

// The most bytes a decoder holds of one sequence.
inline constexpr int kKeySequenceRoom = 16;

// Key sequences beyond the built-in ones (terminfo's for the terminal), which
// a decoder tries first.
class KeySequences {
 public:
  // false: the sequence does not start with ESC, does not fit a decoder, or
  // the table is full.
  bool Add(const char* sequence, uint16_t key);
  // Whether the bytes are one whole sequence of the table, and its key.
  bool Find(const uint8_t* bytes, int length, uint16_t* key) const;

 private:
  static constexpr int kCapacity = 32;  // terminfo names 22 keys
  struct Entry {
    uint8_t bytes[kKeySequenceRoom];
    int length;
    uint16_t key;
  };
  Entry entries_[kCapacity]{};
  int count_ = 0;
};

// Turns the bytes a terminal sends (xterm, VT, Linux console, tmux) into BIOS
// keystrokes. Fed byte by byte; a lone ESC is told from a sequence by the
// caller's timeout (Flush).
class KeySequenceDecoder {
 public:
  // extra: tried before the built-in table; it must outlive the decoder.
  explicit KeySequenceDecoder(const KeySequences* extra = nullptr) : extra_(extra) {}
  ~KeySequenceDecoder();
  KeySequenceDecoder(const KeySequenceDecoder&) = delete;
  KeySequenceDecoder& operator=(const KeySequenceDecoder&) = delete;

  // Returns true and sets *key when a keystroke is complete.
  bool Feed(uint8_t byte, uint16_t* key);
  // No further byte came soon enough: a pending ESC is a keystroke of its own.
  bool Flush(uint16_t* key);
  bool Pending() const { return length_ > 0 && owed_ == 0; }
  // The further bytes of a double-byte character typed as one key.
  bool TakeOwed(uint16_t* key);

 private:
  bool Decode(uint16_t* key, bool* complete) const;
  int ToShiftJis(const uint8_t* utf8, int length, uint8_t* out, int room);
  const KeySequences* extra_;
  uint8_t buffer_[kKeySequenceRoom]{};
  int length_ = 0;
  int owed_ = 0;
  // The iconv converter from UTF-8 to Shift-JIS, opened at the first
  // character that needs it; nullptr until then.
  void* converter_ = nullptr;
};

// The keyboard of the host terminal (or of stdin when headless): a reader
// thread decodes the bytes into a small queue; reading it makes no system call.
class HostKeyboard final : public Keyboard {
 public:
  explicit HostKeyboard(int fd);
  ~HostKeyboard() override;
  HostKeyboard(const HostKeyboard&) = delete;
  HostKeyboard& operator=(const HostKeyboard&) = delete;

  void Start();
  void Stop();
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  // Readable whenever a key was queued; the main loop polls it when idle.
  int WakeFd() const { return wake_fd_; }
  // A sequence of the terminal's own for a key (see KeySequences::Add).
  // Before Start: the reader thread reads the table without a lock.
  bool AddSequence(const char* sequence, uint16_t key) { return extra_sequences_.Add(sequence, key); }
  // Stops reading while a child program owns the terminal.
  void Pause();
  void Resume();
  bool AtEndOfInput() const { return end_of_input_.load(); }
  bool InputEnded() override { return end_of_input_.load() && !KeyWaiting(); }

  // The main thread's sleep watches the terminal too, and reads a key that
  // comes meanwhile itself, so that the key reaches the thread that acts on
  // it without a hand-over: from LendInput to ReturnInput the reader thread,
  // woken by the same key, leaves it to the main thread for a moment.
  // LendInput: false while paused or at the end of input (nothing lent).
  bool LendInput();
  int InputFd() const { return fd_; }
  // The main thread reads and decodes what the lent terminal has.
  void ReadLentInput() { ReadWaiting(Reader::kMainThread); }
  void ReturnInput();

 private:
  void Run();
  enum class Reader : uint8_t { kThread, kMainThread };
  // Reads what the terminal has, under the reader lock; a poll first, since
  // the other reader may have taken it. The main thread never waits on the
  // terminal.
  void ReadWaiting(Reader reader);
  void Push(uint16_t key, Reader reader);
  static constexpr unsigned kQueueSize = 256;
  int fd_;
  KeySequences extra_sequences_;
  int wake_fd_ = -1;
  int stop_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> paused_ack_{false};
  std::atomic<bool> end_of_input_{false};
  // The main thread's sleep reads the terminal (LendInput).
  std::atomic<bool> lent_{false};
  // Held while the terminal is read and its bytes decoded.
  std::mutex reader_lock_;
  KeySequenceDecoder decoder_{&extra_sequences_};
  uint16_t queue_[kQueueSize]{};
  std::atomic<unsigned> head_{0};
  std::atomic<unsigned> tail_{0};
};

// Keys a test types in advance.
class ScriptedKeyboard final : public Keyboard {
 public:
  bool KeyWaiting() override { return !keys_.empty(); }
  uint16_t ReadKey() override;
  void Type(uint16_t key) { keys_.push_back(key); }
  // Plain characters, each as its own keystroke with scan code 0.
  void TypeText(const char* text);
  void TypeScan(uint8_t scan_code) { keys_.push_back(KeyWord(scan_code, 0)); }
  size_t Remaining() const { return keys_.size(); }
  // After the typed keys no more come, as when stdin has ended.
  void EndInput() { ended_ = true; }
  bool InputEnded() override { return ended_ && keys_.empty(); }

 private:
  std::deque<uint16_t> keys_;
  bool ended_ = false;
};

}  // namespace peliotre
