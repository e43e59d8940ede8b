/*
 * Turns the bytes of a terminal descriptor into BIOS key words for the main thread. A reader
 * thread sleeps in poll, feeds what it reads to the decoder and puts finished keys into a ring
 * queue. While the input is lent, the main thread can read and decode too, so reader_lock_ guards
 * the shared decoder and the filling of the queue. One eventfd wakes the main loop; the other gets
 * the reader out of its poll to stop, pause or work out its time-out again. After a Feed, TakeOwed
 * must be called until it returns false, because owed bytes lie in the decoder's buffer.
 */
#include "platform/keyboard.h"

#include <iconv.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace peliotre {
namespace {

constexpr uint8_t kEsc = 0x1B;
// Run polls with this limit only while the decoder holds an unfinished unit; with nothing pending
// it sleeps without one.
constexpr auto kLoneEscapeTimeoutMs = 40;
// How long the reader leaves a key to the main thread's sleep that woke on
// it too (LendInput).
constexpr int kLentInputGraceMs = 1;

// Alt+letter scan codes of the PC keyboard, indexed by letter.
constexpr uint8_t kAltLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Alt+letter: ESC and the letter; 0 for any other byte.
uint16_t AltLetterKey(uint8_t letter) {
  if (letter >= 'a' && letter <= 'z') return KeyWord(kAltLetterScan[letter - 'a'], 0);
  if (letter >= 'A' && letter <= 'Z') return KeyWord(kAltLetterScan[letter - 'A'], 0);
  return 0;
}

uint16_t PlainKey(uint8_t byte) {
  switch (byte) {
    case 0x7F: return KeyWord(0x0E, 0x08);  // Backspace sends DEL on most terminals
    case 0x08: return KeyWord(0x0E, 0x08);
    case 0x0D: return KeyWord(0x1C, 0x0D);
    case 0x09: return KeyWord(0x0F, 0x09);
    case kEsc: return KeyWord(0x01, kEsc);
    default: return KeyWord(0, byte);
  }
}

uint16_t TildeKey(int number) {
  switch (number) {
    case 1: case 7: return KeyWord(scan::kHome, 0);
    case 2: return KeyWord(scan::kInsert, 0);
    case 3: return KeyWord(scan::kDelete, 0);
    case 4: case 8: return KeyWord(scan::kEnd, 0);
    case 5: return KeyWord(scan::kPgUp, 0);
    case 6: return KeyWord(scan::kPgDn, 0);
    case 11: case 12: case 13: case 14: case 15:
      // The numbers skip 16, hence two ranges: 15 gives 3Bh + 4 = 3Fh (F5), 17 gives 3Bh + 5 = 40h
      // (F6) and 21 gives 44h (F10).
      return KeyWord(static_cast<uint8_t>(scan::kF1 + number - 11), 0);
    case 17: case 18: case 19: case 20: case 21:
      return KeyWord(static_cast<uint8_t>(scan::kF1 + 5 + number - 17), 0);
    case 23: return KeyWord(scan::kF11, 0);
    case 24: return KeyWord(scan::kF12, 0);
    default: return 0;
  }
}

uint16_t LetterKey(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return KeyWord(scan::kUp, 0);
    case 'B': return KeyWord(scan::kDown, 0);
    case 'C': return KeyWord(scan::kRight, 0);
    case 'D': return KeyWord(scan::kLeft, 0);
    case 'H': return KeyWord(scan::kHome, 0);
    case 'F': return KeyWord(scan::kEnd, 0);
    case 'P': case 'Q': case 'R': case 'S':
      return KeyWord(static_cast<uint8_t>(scan::kF1 + final_byte - 'P'), 0);
    default: return 0;
  }
}

int Utf8Length(uint8_t lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

bool KeySequences::Add(const char* sequence, uint16_t key) {
  if (!sequence || sequence[0] != kEsc || count_ == kCapacity) return false;
  size_t length = std::strlen(sequence);
  // The longest entry is 15 bytes, so it completes before Feed finds its 16-byte buffer full and
  // drops the contents.
  if (length >= static_cast<size_t>(kKeySequenceRoom)) return false;
  Entry& entry = entries_[count_++];
  std::memcpy(entry.bytes, sequence, length);
  entry.length = static_cast<int>(length);
  entry.key = key;
  return true;
}

bool KeySequences::Find(const uint8_t* bytes, int length, uint16_t* key) const {
  for (int i = 0; i < count_; ++i) {
    const Entry& entry = entries_[i];
    // Only an exact length matches, so a prefix of an entry is not reported; of two equal entries
    // the one added first wins.
    if (entry.length != length || std::memcmp(entry.bytes, bytes, static_cast<size_t>(length)) != 0) continue;
    *key = entry.key;
    return true;
  }
  return false;
}

KeySequenceDecoder::~KeySequenceDecoder() {
  if (converter_ && converter_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(converter_));
}

// UTF-8 typed on the host terminal becomes the Shift-JIS bytes the line expects.
int KeySequenceDecoder::ToShiftJis(const uint8_t* utf8, int length, uint8_t* out, int room) {
  // A failed open leaves -1 here, which is not null: it is not tried again, and the destructor
  // must not close it.
  if (!converter_) converter_ = iconv_open("CP932", "UTF-8");
  iconv_t converter = static_cast<iconv_t>(converter_);
  if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
  char in_copy[8];
  std::memcpy(in_copy, utf8, static_cast<size_t>(length));
  char* in = in_copy;
  size_t in_left = static_cast<size_t>(length);
  char* target = reinterpret_cast<char*>(out);
  size_t out_left = static_cast<size_t>(room);
  // Puts the converter back in its initial state, so that a character that failed before cannot
  // affect this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // A character that CP932 lacks ends here with 0, and Feed then drops it without a key.
  if (iconv(converter, &in, &in_left, &target, &out_left) == static_cast<size_t>(-1)) return 0;
  return room - static_cast<int>(out_left);
}

// Decodes the bytes held so far. complete: the buffer forms a whole unit.
bool KeySequenceDecoder::Decode(uint16_t* key, bool* complete) const {
  *key = 0;
  *complete = false;
  // Runs at each length from two bytes on, so a table entry overrides a built-in meaning as soon
  // as its last byte arrives.
  if (extra_ && extra_->Find(buffer_, length_, key)) {
    *complete = true;
    return true;
  }
  if (length_ < 2) return false;
  uint8_t second = buffer_[1];
  if (second == 'O') {
    if (length_ < 3) return false;
    *key = LetterKey(buffer_[2]);
    *complete = true;
    return *key != 0;
  }
  if (second == '[') {
    // Must come before the final-byte test: the second "[" (5Bh) lies within 40h..7Eh and would
    // end the sequence one byte early.
    if (length_ >= 3 && buffer_[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
      if (length_ < 4) return false;
      *complete = true;
      uint8_t letter = buffer_[3];
      if (letter >= 'A' && letter <= 'E') *key = KeyWord(static_cast<uint8_t>(scan::kF1 + letter - 'A'), 0);
      return *key != 0;
    }
    uint8_t last = buffer_[length_ - 1];
    // The length test matters for "ESC [" alone, whose "[" would otherwise count as its own final
    // byte.
    if (length_ < 3 || last < 0x40 || last > 0x7E) return false;
    *complete = true;
    // A long parameter saturates: no key code is that large, and a pasted
    // "ESC [ 9999999999 ~" must not overflow.
    constexpr int kParameterLimit = 9999;
    int number = 0;
    // Stops at the first non-digit, so modifiers are ignored: "ESC [ 3 ; 5 ~" gives 3 (Delete) and
    // "ESC [ 1 ; 5 A" is plain Up.
    for (int i = 2; i < length_ - 1 && buffer_[i] >= '0' && buffer_[i] <= '9'; ++i)
      number = std::min(number * 10 + (buffer_[i] - '0'), kParameterLimit);
    *key = last == '~' ? TildeKey(number) : LetterKey(last);
    return *key != 0;
  }
  *complete = true;
  *key = AltLetterKey(second);
  return *key != 0;
}

bool KeySequenceDecoder::Feed(uint8_t byte, uint16_t* key) {
  *key = 0;
  if (length_ == 0) {
    // Bytes 80h..C1h cannot start a UTF-8 character and pass through as keys with scan code 0.
    if (byte == kEsc || byte >= 0xC2) {
      buffer_[length_++] = byte;
      return false;
    }
    *key = PlainKey(byte);
    return true;
  }
  if (buffer_[0] != kEsc) {  // collecting a UTF-8 character
    if ((byte & 0xC0) != 0x80) {
      // Not a continuation byte: the character was cut short (or the terminal
      // does not send UTF-8). Drop it; the byte is a key of its own.
      length_ = 0;
      // Recurses once at most, since the buffer is now empty.
      return Feed(byte, key);
    }
    buffer_[length_++] = byte;
    if (length_ < Utf8Length(buffer_[0])) return false;
    uint8_t sjis[4];
    int count = ToShiftJis(buffer_, length_, sjis, sizeof sjis);
    length_ = 0;
    if (count == 0) return false;
    // A double-byte character is two keystrokes; the second waits in the buffer.
    *key = KeyWord(0, sjis[0]);
    // For example E3 81 82 converts to 82 A0: key 0082h is returned now, and A0h stays here as one
    // owed byte for TakeOwed.
    for (int i = 1; i < count; ++i) buffer_[length_++] = sjis[i];
    owed_ = count - 1;
    return true;
  }
  if (length_ == 1 && byte == kEsc) {  // ESC ESC: the first is a key of its own
    *key = PlainKey(kEsc);
    // length_ stays 1, so the second ESC is still pending and may begin a sequence or time out as
    // a key.
    return true;
  }
  buffer_[length_++] = byte;
  bool complete = false;
  bool found = Decode(key, &complete);
  // A sequence that fills the buffer without ending is discarded, so the append above stays within
  // bounds.
  if (complete || length_ == static_cast<int>(sizeof buffer_)) {
    length_ = 0;
    return found;
  }
  return false;
}

bool KeySequenceDecoder::TakeOwed(uint16_t* key) {
  if (owed_ == 0) return false;
  *key = KeyWord(0, buffer_[0]);
  std::memmove(buffer_, buffer_ + 1, static_cast<size_t>(length_ - 1));
  --length_;
  --owed_;
  return true;
}

bool KeySequenceDecoder::Flush(uint16_t* key) {
  *key = 0;
  // Owed bytes belong to a character already recognised, so a time-out must not discard them.
  if (length_ == 0 || owed_ > 0) return false;
  int length = length_;
  length_ = 0;
  if (buffer_[0] != kEsc) return false;
  if (length == 1) {
    *key = PlainKey(kEsc);
    return true;
  }
  // ESC O waited for the rest of an SS3 sequence; alone it was Alt+O.
  if (length == 2 && buffer_[1] == 'O') {
    *key = AltLetterKey('O');
    return true;
  }
  // Any other unfinished sequence, such as "ESC [", is dropped without a key.
  return false;
}

HostKeyboard::HostKeyboard(int fd) : fd_(fd) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HostKeyboard::~HostKeyboard() {
  // The thread must be joined before the descriptors it polls are closed. fd_ stays open, as it
  // was passed in.
  Stop();
  if (wake_fd_ >= 0) close(wake_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
}

void HostKeyboard::Start() {
  if (running_.exchange(true)) return;
  thread_ = std::thread([this] { Run(); });
}

void HostKeyboard::Stop() {
  // Also joins a thread that left Run after a poll error, because running_ is still true then.
  if (!running_.exchange(false)) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
}

void HostKeyboard::Pause() {
  // Set before the write, so the woken thread sees it at the top of its loop, acknowledges it and
  // polls only stop_fd_.
  paused_.store(true);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
  while (running_.load() && !paused_ack_.load()) usleep(1000);
}

void HostKeyboard::Resume() {
  paused_.store(false);
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
}

void HostKeyboard::Push(uint16_t key, Reader reader) {
  unsigned head = head_.load(std::memory_order_relaxed);
  // Head and tail run freely and wrap; their unsigned difference is still the fill level, and 256
  // divides the range of unsigned, so the slots stay in step. Callers hold reader_lock_, so head_
  // has one writer at a time.
  if (head - tail_.load(std::memory_order_acquire) >= kQueueSize) return;  // typed far ahead: dropped
  queue_[head % kQueueSize] = key;
  // The release comes after the slot is written; the acquire in ReadKey therefore sees the key
  // before the new head.
  head_.store(head + 1, std::memory_order_release);
  if (reader == Reader::kMainThread) return;  // awake already
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
}

bool HostKeyboard::KeyWaiting() {
  return tail_.load(std::memory_order_relaxed) != head_.load(std::memory_order_acquire);
}

uint16_t HostKeyboard::ReadKey() {
  unsigned tail = tail_.load(std::memory_order_relaxed);
  if (tail == head_.load(std::memory_order_acquire)) return 0;
  uint16_t key = queue_[tail % kQueueSize];
  tail_.store(tail + 1, std::memory_order_release);
  return key;
}

bool HostKeyboard::LendInput() {
  if (!running_.load() || paused_.load() || end_of_input_.load()) return false;
  lent_.store(true);
  return true;
}

void HostKeyboard::ReturnInput() { lent_.store(false); }

void HostKeyboard::ReadWaiting(Reader reader) {
  std::lock_guard<std::mutex> lock(reader_lock_);
  pollfd input{fd_, POLLIN, 0};
  // With both threads woken by one key, the second would otherwise block in read while holding the
  // lock.
  if (poll(&input, 1, 0) <= 0 || !(input.revents & (POLLIN | POLLHUP | POLLERR))) return;
  uint16_t key;
  uint8_t bytes[256];
  ssize_t got = read(fd_, bytes, sizeof bytes);
  if (got <= 0) {
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (decoder_.Flush(&key)) Push(key, reader);
    // Set before the wake-up, so a main loop woken by it finds the end already marked; Run then
    // stops polling fd_, which would report ready again and again.
    end_of_input_.store(true);
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
    return;
  }
  for (ssize_t i = 0; i < got; ++i) {
    if (decoder_.Feed(bytes[i], &key)) Push(key, reader);
    while (decoder_.TakeOwed(&key)) Push(key, reader);
  }
  if (reader == Reader::kMainThread && decoder_.Pending()) {
    // A lone ESC so far: the reader thread times it out, and may be asleep
    // without a time-out, since the key it woke for was gone when it looked.
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stop_fd_, &one, sizeof one);
  }
}

void HostKeyboard::Run() {
  while (running_.load()) {
    // Read once per turn, so that the acknowledgement and the choice of descriptors below agree.
    bool paused = paused_.load();
    paused_ack_.store(paused);
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    int count = (paused || end_of_input_.load()) ? 1 : 2;
    int timeout;
    {
      // Held only for this look at the decoder, not during the poll, so the main thread can read
      // meanwhile.
      std::lock_guard<std::mutex> lock(reader_lock_);
      timeout = decoder_.Pending() ? kLoneEscapeTimeoutMs : -1;
    }
    int ready = poll(fds, static_cast<nfds_t>(count), timeout);
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(stop_fd_, &value, sizeof value);
      continue;
    }
    if (ready == 0) {
      std::lock_guard<std::mutex> lock(reader_lock_);
      uint16_t key;
      // Finds nothing if the main thread has completed the sequence since the poll began.
      if (decoder_.Flush(&key)) Push(key, Reader::kThread);
      continue;
    }
    if (count < 2 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (lent_.load()) {
      // The main thread's sleep woke on the same key and reads it itself;
      // this thread reads a moment later whatever it left.
      if (poll(fds, 1, kLentInputGraceMs) > 0) continue;
    }
    ReadWaiting(Reader::kThread);
  }
  // Releases a Pause that is waiting when the loop ended on a poll error, with running_ still
  // true.
  paused_ack_.store(true);
}

uint16_t ScriptedKeyboard::ReadKey() {
  // front() on an empty deque is undefined, so an empty script answers 0, the "none waiting" value
  // of the interface.
  if (keys_.empty()) return 0;
  uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScriptedKeyboard::TypeText(const char* text) {
  // Appends after keys already typed and stops at the terminating zero; "A" becomes 0041h.
  for (; *text; ++text) keys_.push_back(KeyWord(0, static_cast<uint8_t>(*text)));
}

}  // namespace peliotre
