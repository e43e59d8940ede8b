#pragma once
// Every file the system touches is reached through one of 15 numbered slots
// with fixed uses. Results: 0 success, 1 failure; no messages.
#include <cstdint>

#include "platform/dos_files.h"

namespace peliotre {

namespace slot {
inline constexpr int kReader = 0;       // program file, start-up files, text upload
inline constexpr int kLog = 1;
inline constexpr int kDownloadA = 2;    // also the capture of COM1
inline constexpr int kTransfer = 3;     // XMODEM / YMODEM file
inline constexpr int kMenuFile = 4;     // HPMENU's file and the save of ED12
inline constexpr int kUploadA = 5;
inline constexpr int kUploadB = 7;
inline constexpr int kUploadC = 8;
inline constexpr int kCopySource = 9;
inline constexpr int kCopyTarget = 10;
inline constexpr int kDownloadB = 11;   // also the capture of COM2
inline constexpr int kDownloadC = 12;
inline constexpr int kDownloadD = 13;
inline constexpr int kCount = 15;
}  // namespace slot

class FileSlots {
 public:
  explicit FileSlots(DosFiles& files) : files_(files) {}
  ~FileSlots();
  FileSlots(const FileSlots&) = delete;
  FileSlots& operator=(const FileSlots&) = delete;

  // On success a file the slot still held is closed first.
  uint8_t Create(int slot, const char* name, uint8_t attributes);
  uint8_t Open(int slot, const char* name, uint8_t access_mode);
  // The slot is free afterwards even when the close failed.
  uint8_t Close(int slot);
  // Bytes read; 0 at the end of the file and after a failure, which
  // LastReadFailed tells apart.
  unsigned Read(int slot, void* buffer, unsigned count);
  bool LastReadFailed() const { return last_read_failed_; }
  // Bytes written; fewer than asked is a failure.
  unsigned Write(int slot, const void* buffer, unsigned count);
  uint8_t Delete(const char* name);
  // The new position; 0 after a failure.
  uint32_t Seek(int slot, int mode, int32_t offset);
  // DOS packed date and time of the slot's file (function 57h).
  uint8_t GetDateTime(int slot, uint16_t* date, uint16_t* time);
  uint8_t SetDateTime(int slot, uint16_t date, uint16_t time);
  uint8_t FindFirst(const char* pattern, uint8_t attributes, FindRecord* record);
  uint8_t FindNext();
  // The slot's handle, 0 when closed.
  unsigned HandleOf(int slot) const;
  bool IsOpen(int slot) const { return HandleOf(slot) != 0; }
  // Writes the NUL-terminated text one byte per write call, at most n bytes,
  // then CR LF with the line-end flag; 1 at the first failed write.
  uint8_t WriteString(int slot, const char* text, unsigned n, bool line_end);

  DosFiles& files() { return files_; }

 private:
  static bool Valid(int slot) { return slot >= 0 && slot < slot::kCount; }
  int Descriptor(int slot) const { return static_cast<int>(handles_[slot]) - 1; }
  void Replace(int slot, int fd);

  DosFiles& files_;
  // A handle is the descriptor plus one, so that 0 means closed.
  unsigned handles_[slot::kCount] = {};
  FindRecord* last_search_ = nullptr;
  bool last_read_failed_ = false;
};

}  // namespace peliotre
