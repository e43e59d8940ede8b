/*
 * Turns comma-separated map words into a bit mask and applies such a mask to single bytes. Both
 * parse functions share one template, each with its own word table, since the same word can stand
 * for a different bit in each direction. The byte mappers keep no state between calls, so a CR and
 * the LF after it are mapped independently.
 */
#include "serial/line_end_maps.h"

#include <cstring>

namespace peliotre {
namespace {

constexpr uint8_t kBs = 0x08, kLf = 0x0A, kCr = 0x0D, kDel = 0x7F;

struct MapWord {
  const char* word;
  uint8_t bit;
};

constexpr MapWord kInputWords[] = {
    {"lfcrlf", input_map::kLfCrLf}, {"crlf", input_map::kCrLf}, {"igncr", input_map::kIgnCr},
    {"ignlf", input_map::kIgnLf}};
constexpr MapWord kOutputWords[] = {
    {"crlf", output_map::kCrLf}, {"lf", output_map::kLf}, {"delbs", output_map::kDelBs},
    {"bsdel", output_map::kBsDel}};

template <size_t N>
bool ParseWords(const char* list, const MapWord (&words)[N], uint8_t* bits, char* bad_word) {
  *bits = 0;
  bad_word[0] = '\0';
  const char* word = list;
  while (true) {
    const char* end = std::strchr(word, ',');
    size_t length = end ? static_cast<size_t>(end - word) : std::strlen(word);
    bool known = false;
    for (const MapWord& entry : words) {
      // The lengths must agree too, so "lf" does not match the start of "lfcrlf". An empty item,
      // from an empty list or a trailing comma, matches nothing and fails with an empty bad_word.
      if (std::strlen(entry.word) == length && std::strncmp(word, entry.word, length) == 0) {
        *bits = static_cast<uint8_t>(*bits | entry.bit);
        known = true;
      }
    }
    if (!known) {
      size_t shown = length < 31 ? length : 31;
      std::memcpy(bad_word, word, shown);
      bad_word[shown] = '\0';
      return false;
    }
    if (!end) return true;
    word = end + 1;
  }
}

}  // namespace

bool ParseInputMap(const char* list, uint8_t* bits, char* bad_word) {
  return ParseWords(list, kInputWords, bits, bad_word);
}

bool ParseOutputMap(const char* list, uint8_t* bits, char* bad_word) {
  if (!ParseWords(list, kOutputWords, bits, bad_word)) return false;
  // Enter cannot send both CR LF and LF alone.
  if ((*bits & output_map::kCrLf) && (*bits & output_map::kLf)) {
    std::strcpy(bad_word, "crlf,lf");
    return false;
  }
  return true;
}

// The ignore bits are tested first and win over the expanding ones. With crlf and ignlf together
// (2 + 8 = 10), a received CR LF shows as CR LF for the CR and nothing for the LF.
int MapShownByte(uint8_t bits, uint8_t byte, uint8_t shown[2]) {
  if (byte == kCr) {
    if (bits & input_map::kIgnCr) return 0;
    shown[0] = kCr;
    if (!(bits & input_map::kCrLf)) return 1;
    shown[1] = kLf;
    return 2;
  }
  if (byte == kLf) {
    if (bits & input_map::kIgnLf) return 0;
    if (!(bits & input_map::kLfCrLf)) {
      shown[0] = kLf;
      return 1;
    }
    shown[0] = kCr;
    shown[1] = kLf;
    return 2;
  }
  shown[0] = byte;
  return 1;
}

// One branch at most applies, so delbs and bsdel together swap the two keys instead of undoing
// each other.
int MapTypedByte(uint8_t bits, uint8_t byte, uint8_t sent[2]) {
  sent[0] = byte;
  if (byte == kCr && (bits & output_map::kLf)) {
    sent[0] = kLf;
  } else if (byte == kCr && (bits & output_map::kCrLf)) {
    sent[1] = kLf;
    return 2;
  } else if (byte == kDel && (bits & output_map::kDelBs)) {
    sent[0] = kBs;
  } else if (byte == kBs && (bits & output_map::kBsDel)) {
    sent[0] = kDel;
  }
  return 1;
}

}  // namespace peliotre
