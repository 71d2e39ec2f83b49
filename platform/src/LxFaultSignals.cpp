/*
 * Turns hardware fault signals into a one-line log entry and then lets the default action end the
 * process. LxInstallFaultHandlers opens the log, records the UTC offset and gives the calling
 * thread an alternate stack before it installs OnFault for the four signals. Other threads get an
 * alternate stack through LxThreadFaultStack. OnFault reads only g_logFd and g_utcOffset and
 * formats into a stack buffer, naming the fault through LxFaultCodeFromSignal and LxFaultCodeText.
 * LxRemoveFaultHandlers restores the default actions and closes the log.
 */
#include "LxFaultSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "LxOwnFile.h"

namespace
{
struct CodeText
{
    unsigned code;
    const char* text;
};

constexpr CodeText kTexts[] = {
    {0xC0000005u, "Error. Memory access violation"},
    {0xC000008Cu, "Error. Array bounds exceeded"},
    {0xC000008Du, "Error. Operand in a floating-point operation is denormal"},
    {0xC000008Eu, "Error. Floating dividing by zero"},
    {0xC000008Fu, "Error. The result of a floating-point operation cannot be represented exactly as a decimal fraction"},
    {0xC0000090u, "Error. Float invalid operation"},
    {0xC0000091u, "Error. Floating owerflow"},
    {0xC0000092u, "Error. The stack overflowed or underflowed as the result of a floating-point operation"},
    {0xC0000093u, "Error. Floating underflow"},
    {0xC0000094u, "Error. Integer dividing by zero"},
    {0xC0000095u, "Error. Integer overflow"},
};

constexpr int kSignals[] = {SIGSEGV, SIGFPE, SIGBUS, SIGILL};

/// Room for the handler, and never less than the system asks for.
std::size_t AltStackSize()
{
    // sysconf may give -1 or a small size: 8192 yields 65536, and 131072 stays 131072.
    const long least = sysconf(_SC_SIGSTKSZ);
    return std::max<std::size_t>(64 * 1024, least > 0 ? std::size_t(least) : 0);
}

// -1 means stderr; the value is atomic because install and remove swap it while a handler may read
// it.
std::atomic<int> g_logFd{-1};
std::atomic<long> g_utcOffset{0}; // seconds east of UTC when the handlers were installed
void* g_altStack = nullptr;

/// Appends text to buffer[pos..size-1), keeping room for the NUL.
std::size_t Append(char* buffer, std::size_t pos, std::size_t size, const char* text)
{
    // Writes no NUL: with size 4 and pos 0, "abcdef" writes "abc" and returns 3, leaving buffer[3]
    // for the caller's NUL.
    while (*text != 0 && pos + 1 < size)
        buffer[pos++] = *text++;
    return pos;
}

std::size_t AppendDecimal(char* buffer, std::size_t pos, std::size_t size, long value, int width)
{
    char digits[24];
    int n = 0;
    // Negating through unsigned keeps LONG_MIN from overflowing.
    unsigned long v = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do
    {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 20);
    // Pads with zeros up to the width: 7 with width 2 gives "07", and 5 with width 3 gives "005".
    while (n < width && n < 20)
        digits[n++] = '0';
    if (value < 0 && pos + 1 < size)
        buffer[pos++] = '-';
    while (n > 0 && pos + 1 < size)
        buffer[pos++] = digits[--n];
    return pos;
}

/// "[dd.mm.yy hh:mm:ss.mmm]" of the local time, as the log writes it.
std::size_t AppendTimeStamp(char* buffer, std::size_t pos, std::size_t size)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The offset from install is used because localtime_r is not async-signal-safe; a change of
    // offset after install is not seen.
    const long long local = static_cast<long long>(now.tv_sec) + g_utcOffset.load(std::memory_order_relaxed);
    long long days = local / 86400;
    long long secs = local % 86400;
    // Floor division for times before 1970: -1 becomes day -1 at 86399 seconds.
    if (secs < 0)
    {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long day = static_cast<long>(doy - (153 * mp + 2) / 5 + 1);
    const long month = static_cast<long>(mp < 10 ? mp + 3 : mp - 9);
    const long year = static_cast<long>(yoe + era * 400 + (month <= 2 ? 1 : 0));

    pos = Append(buffer, pos, size, "[");
    pos = AppendDecimal(buffer, pos, size, day, 2);
    pos = Append(buffer, pos, size, ".");
    pos = AppendDecimal(buffer, pos, size, month, 2);
    pos = Append(buffer, pos, size, ".");
    pos = AppendDecimal(buffer, pos, size, year % 100, 2);
    pos = Append(buffer, pos, size, " ");
    pos = AppendDecimal(buffer, pos, size, static_cast<long>(secs / 3600), 2);
    pos = Append(buffer, pos, size, ":");
    pos = AppendDecimal(buffer, pos, size, static_cast<long>(secs / 60 % 60), 2);
    pos = Append(buffer, pos, size, ":");
    pos = AppendDecimal(buffer, pos, size, static_cast<long>(secs % 60), 2);
    pos = Append(buffer, pos, size, ".");
    pos = AppendDecimal(buffer, pos, size, now.tv_nsec / 1000000, 3);
    return Append(buffer, pos, size, "]");
}

// Retries short writes and stops at the first write that fails or writes nothing, dropping the
// rest.
void WriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t n = write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Runs inside a fault: only async-signal-safe calls, no allocation, no lock, no throw.
void OnFault(int signal, siginfo_t* info, void*)
{
    // write and sigaction may set errno; the interrupted code gets its own value back if the
    // handler returns.
    const int savedErrno = errno;
    char line[512];
    std::size_t pos = AppendTimeStamp(line, 0, sizeof(line));
    pos = Append(line, pos, sizeof(line), " ERROR:Structured exception\nDetails:\n");
    // LxFaultCodeText writes into what is left of the line and returns its length, which is added
    // to pos.
    pos += LxFaultCodeText(LxFaultCodeFromSignal(signal, info != nullptr ? info->si_code : 0), line + pos,
                           sizeof(line) - pos);
    pos = Append(line, pos, sizeof(line), "\n");
    const int fd = g_logFd.load(std::memory_order_relaxed);
    WriteAll(fd >= 0 ? fd : STDERR_FILENO, line, pos);

    // The default action ends the process once this handler returns (the
    // signal stays blocked until then); a faulting instruction would trap again anyway.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    raise(signal);
    errno = savedErrno;
}
} // namespace

// Any signal not listed gives 0, which LxFaultCodeText prints as an unrecognized code 0x0.
unsigned LxFaultCodeFromSignal(int signal, int siCode)
{
    switch (signal)
    {
    case SIGSEGV:
        return 0xC0000005u; // access violation
    case SIGBUS:
        return siCode == BUS_ADRALN ? 0x80000002u  // datatype misalignment
                                    : 0xC0000006u; // in-page error (a mapped file that cannot be read)
    case SIGILL:
        return siCode == ILL_PRVOPC || siCode == ILL_PRVREG ? 0xC0000096u  // privileged instruction
                                                            : 0xC000001Du; // illegal instruction
    case SIGFPE:
        // si_code picks the exact code; FPE_INTDIV gives 0xC0000094, which is printed as integer
        // dividing by zero.
        switch (siCode)
        {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        default:
            return 0xC0000090u; // invalid operation, also for a SIGFPE sent without a fault
        }
    default:
        return 0;
    }
}

// Returns the length written, without the NUL; a null buffer or size 0 gives 0 and nothing is
// written. An unknown code is printed in lower-case hex: 0x80000002 gives "Error. Unrecognized
// exception code 0x80000002".
std::size_t LxFaultCodeText(unsigned code, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::size_t pos = 0;
    const char* known = nullptr;
    for (const CodeText& entry : kTexts)
        if (entry.code == code)
            known = entry.text;
    if (known != nullptr)
    {
        pos = Append(buffer, pos, size, known);
    }
    else
    {
        pos = Append(buffer, pos, size, "Error. Unrecognized exception code 0x");
        char digits[8];
        int n = 0;
        unsigned v = code;
        do
        {
            digits[n++] = "0123456789abcdef"[v & 0xF];
            v >>= 4;
        } while (v != 0);
        while (n > 0 && pos + 1 < size)
            buffer[pos++] = digits[--n];
    }
    // Append stops below size - 1, so pos is a valid index for the NUL.
    buffer[pos] = 0;
    return pos;
}

// Returns whether the log opened; a null or empty path leaves the handler writing to stderr.
bool LxInstallFaultHandlers(const char* logPath)
{
    LxOwnFileRefusal refusal = LxOwnFileRefusal::None;
    const bool named = logPath != nullptr && *logPath != 0;
    const int fd = named ? LxOpenOwnFile(logPath, O_WRONLY | O_CREAT | O_APPEND, refusal) : -1;
    // The new descriptor is swapped in before the old one is closed, so from then on the handler
    // reads the new one.
    const int old = g_logFd.exchange(fd);
    if (old >= 0)
        close(old);

    // tm_gmtoff is kept only when localtime_r succeeds; otherwise the previous offset stays.
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) != nullptr)
        g_utcOffset.store(local.tm_gmtoff);

    if (g_altStack == nullptr)
        g_altStack = std::malloc(AltStackSize());
    if (g_altStack != nullptr)
    {
        stack_t stack{};
        stack.ss_sp = g_altStack;
        stack.ss_size = AltStackSize();
        // The alternate stack is per thread, so this covers only the calling thread.
        sigaltstack(&stack, nullptr);
    }

    struct sigaction action{};
    action.sa_sigaction = OnFault;
    // SA_SIGINFO supplies si_code for choosing the code, and SA_ONSTACK runs the handler on the
    // alternate stack, where a stack overflow can still be reported.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals)
        sigaction(s, &action, nullptr);
    return fd >= 0;
}

// Gives the constructing thread its own alternate stack and remembers the previous one; when
// allocation or sigaltstack fails, m_memory stays null and the destructor does nothing.
LxThreadFaultStack::LxThreadFaultStack()
{
    const std::size_t size = AltStackSize();
    m_memory = std::malloc(size);
    if (m_memory == nullptr)
        return;
    stack_t stack{};
    stack.ss_sp = m_memory;
    stack.ss_size = size;
    stack_t previous{};
    if (sigaltstack(&stack, &previous) != 0)
    {
        std::free(m_memory);
        m_memory = nullptr;
        return;
    }
    m_previousBase = previous.ss_sp;
    m_previousSize = previous.ss_size;
    m_previousFlags = previous.ss_flags & SS_DISABLE;
}

// Restores the previous stack only while this object's stack is still current; the memory is freed
// in either case.
LxThreadFaultStack::~LxThreadFaultStack()
{
    if (m_memory == nullptr)
        return;
    stack_t current{};
    // Only this object's stack is taken back; one set up later is left alone.
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_memory)
    {
        stack_t previous{};
        previous.ss_sp = m_previousBase;
        previous.ss_size = m_previousSize;
        previous.ss_flags = m_previousFlags;
        if (sigaltstack(&previous, nullptr) != 0)
        {
            // If the previous stack cannot be restored, the alternate stack is disabled so that
            // the freed memory is never used as one.
            stack_t none{};
            none.ss_flags = SS_DISABLE;
            sigaltstack(&none, nullptr);
        }
    }
    std::free(m_memory);
}

// The default actions come back before the log is closed; alternate stacks stay in place.
void LxRemoveFaultHandlers()
{
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (const int s : kSignals)
        sigaction(s, &dfl, nullptr);
    const int old = g_logFd.exchange(-1);
    if (old >= 0)
        close(old);
}
