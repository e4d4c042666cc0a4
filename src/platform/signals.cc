// Signal handlers: a flag for the interrupting signals, emergency hooks for fatal ones.
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace kobs {

namespace {

std::atomic<int> g_signal{0};
constexpr int kMaxHooks = 8;
std::atomic<EmergencyHook> g_hooks[kMaxHooks];
bool g_installed = false;

void onInterrupt(int sig) {
  int expected = 0;
  // Only the change from 0 succeeds, so the first signal is kept: SIGINT followed by SIGTERM still
  // reads as SIGINT until clearInterrupt.
  g_signal.compare_exchange_strong(expected, sig);
}

// The signal is blocked while its own handler runs, so the raise at the end stays pending and
// kills the process by the default action once this returns.
void onFatal(int sig) {
  for (int i = kMaxHooks - 1; i >= 0; --i) {
    EmergencyHook hook = g_hooks[i].load();
    if (hook) hook();
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: blocking reads return EINTR
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void installInterruptHandlers() {
  if (g_installed) return;
  g_installed = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) install(sig, onInterrupt);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) install(sig, onFatal);
}

bool interruptRequested() { return g_signal.load() != 0; }
int interruptSignal() { return g_signal.load(); }
void clearInterrupt() { g_signal.store(0); }

void addEmergencyHook(EmergencyHook hook) {
  for (auto& slot : g_hooks) {
    // A failed exchange overwrites the expected value with the slot's content, so it must be reset
    // to null for each slot.
    EmergencyHook empty = nullptr;
    if (slot.compare_exchange_strong(empty, hook)) return;
  }
}

void removeEmergencyHook(EmergencyHook hook) {
  for (auto& slot : g_hooks) {
    // The scan doesn't stop at a match, so one call removes a hook that was added twice.
    EmergencyHook h = hook;
    slot.compare_exchange_strong(h, nullptr);
  }
}

namespace {
std::atomic<bool> g_resized{false};
bool g_resizeInstalled = false;
void onResize(int) { g_resized.store(true); }
}  // namespace

void installResizeHandler() {
  if (g_resizeInstalled) return;
  g_resizeInstalled = true;
  struct sigaction sa {};
  sa.sa_handler = onResize;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // a size change is no reason to end a read
  ::sigaction(SIGWINCH, &sa, nullptr);
}

// Reading and clearing in one step keeps a SIGWINCH from being lost in between; several changes
// before a call give one true.
bool takeResize() { return g_resized.exchange(false); }
void noteResize() { g_resized.store(true); }

void finishInterruption() {
  // The default action must be restored before raising, or onInterrupt would catch the signal
  // again and the process would go on.
  int sig = g_signal.load();
  if (sig == 0) return;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace kobs
