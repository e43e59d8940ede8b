#pragma once
// The " RS-232C Setting" dialog: edits the working settings of the port
// loaded into them and applies them on Completion.

namespace peliotre {

struct System;

// The caller loads the port's settings before and stores them after.
void RunSettingsDialog(System& system);

}  // namespace peliotre
