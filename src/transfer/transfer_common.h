#pragma once
// Stand-ins for the pieces the receive and the send share, until the
// receive side's versions land.
#include <cstddef>
#include <cstdint>

namespace peliotre {

struct System;

uint16_t BlockCrc(const uint8_t* data, size_t size);
uint8_t BlockChecksum(const uint8_t* data, size_t size);
void Drain(System& system);
void SetUpTransferLine(System& system);
void RestoreTransferLine(System& system);
void FileDateToOctal(uint16_t date, uint16_t time, char* octal);

}  // namespace peliotre
