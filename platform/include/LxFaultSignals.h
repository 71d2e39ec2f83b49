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
/// the alternate stack of the faulting thread (so a stack overflow there is
/// still logged), appends "Structured exception" and the fault's text as an
/// error line to the file opened here, then lets the signal end the process
/// with its default action. Without the file the text goes to stderr. The
/// file is opened only as the user's own regular file (LxOpenOwnFile: no
/// link followed, no pipe waited on). Call on the UI thread at start-up,
/// which gets its alternate stack here; false when the file cannot be opened.
bool LxInstallFaultHandlers(const char* logPath);

/// Gives the calling thread its own alternate signal stack for the object's
/// life, so that a stack overflow on it still reaches the fault handlers.
/// Every thread the product starts holds one for its whole run. Create and
/// destroy it on the same thread.
class LxThreadFaultStack
{
public:
    LxThreadFaultStack();
    /// Puts back the thread's previous alternate stack.
    ~LxThreadFaultStack();
    LxThreadFaultStack(const LxThreadFaultStack&) = delete;
    LxThreadFaultStack& operator=(const LxThreadFaultStack&) = delete;

private:
    void* m_memory = nullptr;
    // The alternate stack the thread had before (stack_t's fields).
    void* m_previousBase = nullptr;
    std::size_t m_previousSize = 0;
    int m_previousFlags = 0;
};

/// Restores the default actions and closes the file.
void LxRemoveFaultHandlers();
