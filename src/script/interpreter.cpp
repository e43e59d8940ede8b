/*
 * Runs the loaded program one step at a time. InterpreterStep fetches a command code through the
 * line table, dispatches it to its handler and then reads the outcome from the shared ScriptState:
 * an error, a stop request, a finished command or one that needs more steps. Handlers do not move
 * the program counter; they leave an advance through FinishCommand, SkipNext or a jump, and
 * MoveProgramCounter applies it. The two start functions open the program file in the reader slot
 * and leave the rest to LoadProgram.
 */
#include "script/interpreter.h"

#include <cstring>

#include "core/system.h"
#include "script/command_table.h"
#include "script/loader.h"
#include "script/messages.h"
#include "script/program_stop.h"
#include "ui/modal_wait.h"

namespace peliotre {

namespace {

// The slots of the script's download and upload files.
constexpr int kScriptFileSlots[] = {slot::kDownloadA, slot::kUploadA, slot::kUploadB, slot::kUploadC,
                                    slot::kDownloadB, slot::kDownloadC, slot::kDownloadD};

bool EventRaised(const System& system, unsigned kind) {
  switch (kind) {
    case kInterruptA: return system.script.receive[0].reception_event;
    case kInterruptB: return system.script.receive[1].reception_event;
    default: return system.options.key_hit;
  }
}

// Interrupts are taken between commands only, one kind per turn, A before
// B before K. The event stays raised: the handler must consume it.
void TakeInterrupt(System& system) {
  InterruptTable& table = system.script.interrupts;
  for (unsigned kind = 0; kind < kInterruptKinds; ++kind) {
    if (!table.enabled[kind] || table.in_service[kind] || !EventRaised(system, kind)) continue;
    // With no free level on the return stack the event is not taken; it stays raised and is looked
    // at again before the next command.
    if (table.depth >= kInterruptKinds) return;
    table.return_line[table.depth] = system.script.state.program_counter;
    table.return_kind[table.depth] = static_cast<uint8_t>(kind);
    ++table.depth;
    MarkInService(system, kind, true);
    system.script.state.program_counter = table.handler_line[kind];
    return;
  }
}

void Dispatch(System& system) {
  ScriptState& state = system.script.state;
  // Flag 2 marks a code that is no command; it is reported with its own text, apart from flag 1.
  if (!ValidCommandCode(state.current_command)) {
    state.error_flag = 2;
    return;
  }
  kCommandTable[state.current_command].handler(system);
}

void MoveProgramCounter(System& system) {
  ScriptState& state = system.script.state;
  unsigned counter = state.program_counter;
  if (state.advance_backward) {
    // Past the first line is past the program, as past the last one is.
    counter = state.advance > counter ? kLineTableSize : counter - state.advance;
  } else {
    counter += state.advance;
  }
  // Clamping to kLineTableSize keeps the value within 16 bits and still past the end, where the
  // next fetch stops the program.
  state.program_counter = static_cast<uint16_t>(counter < kLineTableSize ? counter : kLineTableSize);
}

}  // namespace

// Table flag and status bit change together here, so the two agree; the other bits of the status
// word are left alone.
void MarkInService(System& system, unsigned kind, bool in_service) {
  static constexpr uint16_t kBits[kInterruptKinds] = {status_bit::kInterruptA, status_bit::kInterruptB,
                                                      status_bit::kInterruptK};
  system.script.interrupts.in_service[kind] = in_service;
  if (in_service) {
    system.options.status_word.fetch_or(kBits[kind]);
  } else {
    system.options.status_word.fetch_and(static_cast<uint16_t>(~kBits[kind]));
  }
}

void FinishCommand(System& system) {
  ScriptState& state = system.script.state;
  // A zero code is how InterpreterStep learns that the command is done. A handler that returns
  // without clearing it is called again on the next step, with command_phase as it left it.
  state.current_command = 0;
  state.command_phase = 0;
  state.advance = 1;
  state.advance_backward = false;
}

void SkipNext(System& system) {
  FinishCommand(system);
  // Set after FinishCommand, which would put the advance back to 1.
  system.script.state.advance = 2;
}

void JumpBy(System& system, uint8_t direction, uint16_t distance) {
  ScriptState& state = system.script.state;
  state.current_command = 0;
  state.command_phase = 0;
  state.advance = distance;
  state.advance_backward = direction == 2;
}

void JumpToLine(System& system, unsigned target) {
  unsigned current = system.script.state.program_counter;
  if (target > current) {
    JumpBy(system, 1, static_cast<uint16_t>(target - current));
  } else {
    JumpBy(system, 2, static_cast<uint16_t>(current - target));
  }
}

void StopProgram(System& system) {
  Script& script = system.script;
  ScriptState& state = script.state;
  system.options.program_running = false;
  state.current_command = 0;
  state.command_phase = 0;
  state.stop_request = false;
  script.loader.end_seen = false;
  script.loader.effective_command = false;
  state.program_counter = 0;
  state.advance = 0;
  state.advance_backward = false;
  system.options.key_hit = false;
  script.receive[0].reception_event = false;
  for (ReceiveText& receive : script.receive) receive.activity = false;
  script.pause_slices = 0;
  StartSecondCounter(script.wait_counter, 0);
  system.options.receive_display_off = false;
  system.options.receive_select = 0;
  // keep_data must hold the new program's option before this runs, since ResetForLoad calls
  // StopProgram at the start of each load.
  if (!script.loader.keep_data) {
    Memories& memories = script.memories;
    std::memset(memories.numbers, 0, sizeof memories.numbers);
    std::memset(memories.switches, 0, sizeof memories.switches);
    for (TimeValue& time : memories.times) time = TimeValue{};
    // Emptying every 32-byte field empties the string; the bytes after
    // each field's first stay, as some commands read them.
    for (auto& string : memories.strings) {
      for (unsigned field = 0; field < kStringSize; field += 32) string[field] = 0;
    }
    for (int slot_number : kScriptFileSlots) system.slots.Close(slot_number);
    system.log.capture_open = false;
    system.log.capture_com1 = false;
    system.log.capture_com2 = false;
    system.log.capture_paused = false;
  }
}

void InterpreterStep(System& system) {
  Script& script = system.script;
  ScriptState& state = script.state;
  if (state.current_command == 0) {
    TakeInterrupt(system);
    const ProgramStore& program = script.program;
    // A program whose END is never reached stops after its last line.
    if (state.program_counter >= program.command_count || state.program_counter >= kLineTableSize) {
      RecordProgramStop(system, ProgramStop::kEnded, "ended after its last line", false);
      StopProgram(system);
      return;
    }
    // The cursor is left on the command code; handlers find their argument from the next byte on.
    state.argument_cursor = program.line_table[state.program_counter];
    state.current_command = state.argument_cursor < kProgramTextSize ? program.text[state.argument_cursor] : 0;
    if (state.current_command == 0) {
      state.error_flag = 2;
    } else {
      Dispatch(system);
    }
  } else {
    // An unfinished command goes straight back to its handler: no interrupt is taken and the
    // cursor is not fetched again.
    Dispatch(system);
  }

  // The order sets the precedence: a missing command wins over a stop request, and a stop request
  // wins over an ordinary error. Each branch records the stop before StopProgram sets the program
  // counter back to 0.
  if (state.error_flag == 2) {
    Say(system, "\x1b[41m error!! \r\n");
    RecordProgramStop(system, ProgramStop::kError, "stopped: error!! (no command)", true);
    StopProgram(system);
  } else if (state.stop_request) {
    if (state.show_end_message) Say(system, "\x1b[46mProgram operation end \r\n");
    RecordProgramStop(system, ProgramStop::kEnded, "ended: Program operation end", true);
    StopProgram(system);
  } else if (state.error_flag == 1) {
    Say(system, "\x1b[41m error!! \r\n");
    RecordProgramStop(system, ProgramStop::kError, "stopped: error!!", true);
    // When no branch applies, the command is still in progress and the counter must stay on its
    // line.
    StopProgram(system);
  } else if (state.current_command == 0) {
    MoveProgramCounter(system);
  }
}

void StartRequestedProgram(System& system) {
  LoaderState& loader = system.script.loader;
  if (!system.script.state.run_request) return;
  // Cleared before the file is opened, so a failed start is reported once and not tried again on
  // every call.
  system.script.state.run_request = false;
  loader.save_screen = true;
  loader.mode = loader.requested_mode;
  // On success the slot stays open for LoadProgram, which reads from it and closes it on each of
  // its ways out.
  if (system.slots.OpenRegularFile(slot::kReader, loader.program_file_name) != 0) {
    loader.save_screen = false;
    loader.mode = LoadMode::kNormal;
    Say(system, "\r\n\x1b[41m Error in operation of file\r\n");
    TickPause(system);
    Say(system, "\x1b[43m Program operation end \r\n");
    RecordLoadFailure(system, "not loaded: Error in operation of file", 0);
    return;
  }
  LoadProgram(system);
}

bool LoadStartupProgram(System& system, const char* name) {
  LoaderState& loader = system.script.loader;
  if (system.slots.OpenRegularFile(slot::kReader, name) != 0) {
    // A name that exists but is no plain file (a FIFO would block start-up
    // for ever) is refused with the file error; a missing one is skipped.
    if (system.slots.files().Exists(name)) {
      Say(system, "\r\n\x1b[41m Error in operation of file\r\n");
      TickPause(system);
    }
    return false;
  }
  std::strncpy(loader.program_file_name, name, sizeof loader.program_file_name - 1);
  loader.keep_data = false;
  loader.mode = LoadMode::kStartUp;
  loader.save_screen = true;
  LoadProgram(system);
  // True says only that the file opened; LoadProgram may still have refused the program.
  return true;
}

}  // namespace peliotre
