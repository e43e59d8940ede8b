/*
 * Maps slot numbers onto descriptors of a shared DosFiles and turns its negative or false results
 * into 1, or into a count of 0. Create and Open fill a slot through Replace, later calls find the
 * file through Descriptor, and Close or the destructor frees it. FindFirst leaves its record for
 * FindNext, so one search is current at a time.
 */
#include "common/file_slots.h"

namespace peliotre {

FileSlots::~FileSlots() {
  for (int i = 0; i < slot::kCount; ++i)
    if (handles_[i]) files_.Close(Descriptor(i));
}

// A slot opened again lets go of its previous file, which nothing could
// reach or close any more.
void FileSlots::Replace(int slot, int fd) {
  if (handles_[slot] != 0) files_.Close(Descriptor(slot));
  // Descriptor 0 is a valid one and is stored as 1, which keeps it apart from a closed slot.
  handles_[slot] = static_cast<unsigned>(fd) + 1;
}

uint8_t FileSlots::Create(int slot, const char* name, uint8_t attributes) {
  if (!Valid(slot)) return 1;
  int fd = files_.Create(name, attributes);
  if (fd < 0) return 1;
  Replace(slot, fd);
  return 0;
}

uint8_t FileSlots::Open(int slot, const char* name, uint8_t access_mode) {
  if (!Valid(slot)) return 1;
  // The new file is opened before Replace closes the old one, so a failed open leaves the slot as
  // it was.
  int fd = files_.Open(name, access_mode);
  if (fd < 0) return 1;
  Replace(slot, fd);
  return 0;
}

uint8_t FileSlots::Close(int slot) {
  if (!Valid(slot) || handles_[slot] == 0) return 1;  // DOS: invalid handle
  // Linux releases the descriptor even when close reports an error; a slot
  // that kept it would later reach whatever file gets the number next.
  bool closed = files_.Close(Descriptor(slot));
  handles_[slot] = 0;
  return closed ? 0 : 1;
}

unsigned FileSlots::Read(int slot, void* buffer, unsigned count) {
  // Set first, so that a bad or closed slot counts as a failed read; the end of the file gives got
  // == 0 and clears it.
  last_read_failed_ = true;
  if (!Valid(slot) || handles_[slot] == 0) return 0;
  long got = files_.Read(Descriptor(slot), buffer, count);
  last_read_failed_ = got < 0;
  return got < 0 ? 0 : static_cast<unsigned>(got);
}

unsigned FileSlots::Write(int slot, const void* buffer, unsigned count) {
  if (!Valid(slot) || handles_[slot] == 0) return 0;
  long put = files_.Write(Descriptor(slot), buffer, count);
  return put < 0 ? 0 : static_cast<unsigned>(put);
}

uint8_t FileSlots::Delete(const char* name) { return files_.Delete(name) ? 0 : 1; }

uint32_t FileSlots::Seek(int slot, int mode, int32_t offset) {
  if (!Valid(slot) || handles_[slot] == 0) return 0;
  int64_t position = files_.Seek(Descriptor(slot), mode, offset);
  return position < 0 ? 0 : static_cast<uint32_t>(position);
}

uint8_t FileSlots::FindFirst(const char* pattern, uint8_t attributes, FindRecord* record) {
  // The pointer is kept even when nothing is found, so the record must stay alive until the last
  // FindNext.
  last_search_ = record;
  return files_.FindFirst(pattern, attributes, record) ? 0 : 1;
}

uint8_t FileSlots::FindNext() {
  if (!last_search_) return 1;
  return files_.FindNext(last_search_) ? 0 : 1;
}

uint8_t FileSlots::GetDateTime(int slot, uint16_t* date, uint16_t* time) {
  if (!Valid(slot) || handles_[slot] == 0) return 1;
  return files_.GetFileDateTime(Descriptor(slot), date, time) ? 0 : 1;
}

uint8_t FileSlots::SetDateTime(int slot, uint16_t date, uint16_t time) {
  if (!Valid(slot) || handles_[slot] == 0) return 1;
  return files_.SetFileDateTime(Descriptor(slot), date, time) ? 0 : 1;
}

unsigned FileSlots::HandleOf(int slot) const { return Valid(slot) ? handles_[slot] : 0; }

uint8_t FileSlots::WriteString(int slot, const char* text, unsigned n, bool line_end) {
  for (unsigned i = 0; i < n && text[i] != '\0'; ++i)
    if (Write(slot, &text[i], 1) != 1) return 1;
  if (line_end) {
    static const char kCrLf[2] = {'\r', '\n'};
    if (Write(slot, &kCrLf[0], 1) != 1 || Write(slot, &kCrLf[1], 1) != 1) return 1;
  }
  return 0;
}

}  // namespace peliotre
