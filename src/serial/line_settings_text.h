#pragma once
// The line settings as the operator and programs see them: the status string
// and the settings text ("B9600,C8,PNO,S1,XN").
#include <cstdint>

#include "serial/line_settings.h"
#include "serial/line_settings_work.h"

namespace peliotre {

struct System;

// Writes the 18 status characters of the settings; the baud positions are
// left as they were for an index outside the table.
void BuildStatusString(const LineSettings& line, char* status_string);
void BuildStatusString(LineSettingsWork& work);

// Applies every item of the text to line; false when the text is invalid,
// and then line is left exactly as it was.
bool ParseSettingsItems(const char* text, LineSettings& line);

enum class SettingsTextMode : uint8_t {
  kCheck,           // parse, then nothing changes
  kApplyToWorking,  // parse into the working copy only
  kApplyToPort,     // parse, apply to the port, build the status string, store
};

// 0 valid, 2 invalid (nothing changed). port is used by kApplyToPort only.
uint8_t ParseSettingsText(System& system, const char* text, SettingsTextMode mode, uint8_t port = 0);

// Start-up item R: checked, then parsed into the working copy and stored for
// both ports. false and no change when the text is invalid.
bool ApplySettingsTextToBothPorts(System& system, const char* text);

// The working copy to and from a port's stored settings.
void LoadWorkingSettings(System& system, uint8_t port);
void StoreWorkingSettings(System& system, uint8_t port);

}  // namespace peliotre
