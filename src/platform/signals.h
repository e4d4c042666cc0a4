// Interruption of the process. SIGINT, SIGTERM and SIGHUP only set a flag; long loops (the
// import, a key read) look at it and end in order, so that open boards are sorted and
// closed and the terminal is restored on the way out. Fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) run the registered emergency hooks, which must be
// async-signal-safe (restoring the terminal's settings is), then kill the process as before.
#pragma once

namespace kobs {

// Installs the handlers; calling it again does nothing. The handlers are installed without
// SA_RESTART, so a blocking read returns EINTR and its loop can look at the flag.
void installInterruptHandlers();

// True once SIGINT, SIGTERM or SIGHUP has arrived.
bool interruptRequested();
// The signal that asked for the interruption, 0 when none has arrived.
int interruptSignal();
// Forgets an interruption (tests).
void clearInterrupt();

// A change of the terminal's size (SIGWINCH) only sets a flag; the console takes it at its
// next page and fits the page to the new size. Calling it again does nothing.
void installResizeHandler();
// True when the size changed since the last call (once per change).
bool takeResize();
// Raises the flag as SIGWINCH does (tests).
void noteResize();

// Called from a fatal-signal handler, most recent first. At most 8 hooks.
using EmergencyHook = void (*)();
void addEmergencyHook(EmergencyHook hook);
void removeEmergencyHook(EmergencyHook hook);

// After the program has cleaned up from an interruption: ends the process by the same
// signal with its default action, so the parent sees how it ended. Returns only when no
// interruption arrived.
void finishInterruption();

}  // namespace kobs
