#pragma once

// The signal facility: how the process treats signals, and the
// signal-forwarding task.
namespace signals {

// Makes the broken-pipe signal harmless, so that a write to a pipe whose
// reader has gone fails like any other write, and starts the
// signal-forwarding task.
void start() noexcept;

}  // namespace signals
