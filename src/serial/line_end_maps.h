#pragma once
// The line-end maps of terminal mode, as the operator names them on the
// command line: on what is shown of received bytes (never on what is logged
// or handed to a program) and on typed keys (never on program sends or
// transfers).
#include <cstdint>

namespace peliotre {

namespace input_map {
inline constexpr uint8_t kLfCrLf = 1;  // LF shown as CR LF
inline constexpr uint8_t kCrLf = 2;    // CR shown as CR LF
inline constexpr uint8_t kIgnCr = 4;   // CR not shown
inline constexpr uint8_t kIgnLf = 8;   // LF not shown
}  // namespace input_map

namespace output_map {
inline constexpr uint8_t kCrLf = 1;   // Enter sends CR LF
inline constexpr uint8_t kLf = 2;     // Enter sends LF alone
inline constexpr uint8_t kDelBs = 4;  // DEL sent as BS
inline constexpr uint8_t kBsDel = 8;  // BS sent as DEL
}  // namespace output_map

// A comma-separated list of map words into their bits; false with the first
// word that names no map (or a list that names both crlf and lf for output)
// in bad_word (room for 32 bytes).
bool ParseInputMap(const char* list, uint8_t* bits, char* bad_word);
bool ParseOutputMap(const char* list, uint8_t* bits, char* bad_word);

// What a received byte is shown as: up to two bytes into shown, their count.
int MapShownByte(uint8_t bits, uint8_t byte, uint8_t shown[2]);
// What a typed key sends: up to two bytes into sent, their count.
int MapTypedByte(uint8_t bits, uint8_t byte, uint8_t sent[2]);

}  // namespace peliotre
