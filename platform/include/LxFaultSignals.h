#pragma once
#include <cstddef>

/// The hardware-exception code (Windows numbering, for example 0xC0000005 for
/// an access violation) of a fault signal and its siginfo si_code.
unsigned LxFaultCodeFromSignal(int signal, int siCode);

/// Writes the user text of a hardware-exception code into `buffer` (always
/// NUL-terminated when size > 0) and returns its length. Pure and
/// async-signal-safe: no allocation, no locale, no lock.
std::size_t LxFaultCodeText(unsigned code, char* buffer, std::size_t size);

/// Installs handlers for SIGSEGV, SIGFPE, SIGBUS and SIGILL. A handler runs on
/// an alternate stack of the calling thread (so a stack overflow there is still
/// logged), appends "Structured exception" and the fault's text as an error
/// line to the file opened here, then lets the signal end the process with its
/// default action. Without the file the text goes to stderr. Call on the UI
/// thread at start-up; false when the file cannot be opened.
bool LxInstallFaultHandlers(const char* logPath);

/// Restores the default actions and closes the file.
void LxRemoveFaultHandlers();
