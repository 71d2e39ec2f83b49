/*
 * Tests the fault-signal layer: the table that turns exception codes into log text, and the
 * mapping from a signal and its si_code to such a code. In forked children it checks that a real
 * fault writes a timestamped line to the log before the process dies of that same signal. It also
 * checks that a thread's alternate signal stack is set up and given back, and that installing
 * fails for a log it cannot open. Installing also fails for a log named through a link or a pipe.
 */
#include "LxFaultSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "LxTestFaults.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"
#include "LxTestSpecialFiles.h"

namespace
{
// Wraps LxFaultCodeText and checks that its returned count equals the length of the nul-terminated
// text it wrote.
std::string Text(unsigned code)
{
    char buffer[160];
    const size_t n = LxFaultCodeText(code, buffer, sizeof(buffer));
    EXPECT_EQ(n, std::string(buffer).size());
    return buffer;
}

// Undefined on purpose: the processor must fault, not the undefined-behaviour checks.
[[gnu::no_sanitize("undefined")]] void ReadNull()
{
    // volatile keeps the compiler from removing or folding the load, so the null read really
    // reaches the processor.
    volatile int* p = nullptr;
    std::printf("%d", *p);
}

[[gnu::no_sanitize("undefined")]] void DivideByZero()
{
    // volatile stops the division from being worked out at compile time, so the SIGFPE comes from
    // the hardware.
    volatile int zero = 0;
    volatile int one = 1;
    std::printf("%d", one / zero);
}
} // namespace

TEST(LxFaultSignals, CodeTextTable)
{
    struct Case
    {
        unsigned code;
        const char* text;
    };
    const Case cases[] = {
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
        {0xC0000096u, "Error. Unrecognized exception code 0xc0000096"},
        {0xC000001Du, "Error. Unrecognized exception code 0xc000001d"},
        {0u, "Error. Unrecognized exception code 0x0"},
        {0xABu, "Error. Unrecognized exception code 0xab"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Text(c.code), c.text);
    }
}

TEST(LxFaultSignals, CodeTextNeverOverrunsTheBuffer)
{
    char small[8];
    std::memset(small, 'x', sizeof(small));
    // The text is cut to fit: 8 bytes hold 7 characters and the terminating nul, and the return
    // value counts only those 7.
    EXPECT_EQ(LxFaultCodeText(0xC0000005u, small, sizeof(small)), 7u);
    EXPECT_STREQ(small, "Error. ");
    char one[1] = {'x'};
    // A one-byte buffer gets just the nul, and a null buffer gets nothing; both calls return 0.
    EXPECT_EQ(LxFaultCodeText(0xC0000005u, one, 1), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(LxFaultCodeText(0xC0000005u, nullptr, 10), 0u);
}

TEST(LxFaultSignals, SignalsMapToExceptionCodes)
{
    struct Case
    {
        int signal;
        int siCode;
        unsigned code;
    };
    // A SIGFPE sent by a process (SI_USER) is treated as an invalid float operation, and SIGTERM,
    // which is no fault, maps to 0.
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, 0xC0000005u},
        {SIGFPE, FPE_INTDIV, 0xC0000094u},   {SIGFPE, FPE_INTOVF, 0xC0000095u},
        {SIGFPE, FPE_FLTDIV, 0xC000008Eu},   {SIGFPE, FPE_FLTOVF, 0xC0000091u},
        {SIGFPE, FPE_FLTUND, 0xC0000093u},   {SIGFPE, FPE_FLTRES, 0xC000008Fu},
        {SIGFPE, FPE_FLTINV, 0xC0000090u},   {SIGFPE, FPE_FLTSUB, 0xC000008Cu},
        {SIGFPE, SI_USER, 0xC0000090u},      {SIGBUS, BUS_ADRERR, 0xC0000006u},
        {SIGBUS, BUS_ADRALN, 0x80000002u},   {SIGILL, ILL_ILLOPC, 0xC000001Du},
        {SIGILL, ILL_PRVOPC, 0xC0000096u},   {SIGTERM, 0, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.signal << "/" << c.siCode);
        EXPECT_EQ(LxFaultCodeFromSignal(c.signal, c.siCode), c.code);
    }
}

// Each fault runs in a child process that must die of the signal itself,
// after its handler has appended the text to the log file.
struct FaultCase
{
    const char* name;
    int signal;
    void (*fault)();
    const char* text;
};

class LxFaultSignalsDeathTest : public testing::TestWithParam<FaultCase>
{
};

TEST_P(LxFaultSignalsDeathTest, FaultIsLoggedThenEndsTheProcess)
{
    // The child is a fork of this process, so it writes where the parent reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    const FaultCase& c = GetParam();
    const LxTestFolder scratch;
    const auto log = scratch / "fault.qorlog";
    // The child exits with 3 if installing fails and with 4 if the fault returns, so either
    // outcome fails the expectation of death by c.signal.
    EXPECT_EXIT(
        {
            if (!LxInstallFaultHandlers(log.c_str()))
                std::_Exit(3);
            c.fault();
            std::_Exit(4);
        },
        testing::KilledBySignal(c.signal), "");
    const std::string written = LxReadFile(log);
    // "[dd.mm.yy hh:mm:ss.mmm]" as every log line starts
    ASSERT_GE(written.size(), 23u);
    EXPECT_EQ(written.front(), '[');
    // Only the separators are checked, at offsets 3, 6, 9, 12, 15, 18 and 22, because the digits
    // depend on when the child ran; 1 + 8 + 1 + 12 + 1 gives the 23-character header.
    EXPECT_EQ(written.substr(3, 1) + written.substr(6, 1) + written.substr(9, 1) + written.substr(12, 1) +
                  written.substr(15, 1) + written.substr(18, 1) + written.substr(22, 1),
              ".. ::.]");
    EXPECT_EQ(written.substr(23), std::string(" ERROR:Structured exception\nDetails:\n") + c.text + "\n");
}

TEST(LxFaultSignals, AThreadsFaultStackGivesBackThePreviousOne)
{
    // Runs on a fresh thread so that the alternate stack it inspects belongs to that thread alone.
    std::thread([] {
        stack_t before{};
        ASSERT_EQ(sigaltstack(nullptr, &before), 0);
        {
            const LxThreadFaultStack faultStack;
            stack_t during{};
            ASSERT_EQ(sigaltstack(nullptr, &during), 0);
            EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
            // While the guard lives, an enabled stack of at least MINSIGSTKSZ bytes, other than
            // the previous one, is in place; once its scope ends, the previous stack and its
            // disabled flag come back.
            EXPECT_NE(during.ss_sp, before.ss_sp);
            EXPECT_GE(during.ss_size, std::size_t(MINSIGSTKSZ));
        }
        stack_t after{};
        ASSERT_EQ(sigaltstack(nullptr, &after), 0);
        EXPECT_EQ(after.ss_sp, before.ss_sp);
        EXPECT_EQ(after.ss_flags & SS_DISABLE, before.ss_flags & SS_DISABLE);
    }).join();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LxFaultSignalsDeathTest,
    testing::Values(FaultCase{"NullRead", SIGSEGV, ReadNull, "Error. Memory access violation"},
                    FaultCase{"IntegerDivision", SIGFPE, DivideByZero, "Error. Integer dividing by zero"},
                    FaultCase{"StackOverflow", SIGSEGV, [] { std::printf("%d", LxOverflowStack()); },
                              "Error. Memory access violation"},
                    FaultCase{"StackOverflowOnAThread", SIGSEGV,
                              [] {
                                  // A thread's stack overflow can be handled only if that thread
                                  // has its own alternate signal stack, which the
                                  // LxThreadFaultStack guard provides.
                                  std::thread([] {
                                      const LxThreadFaultStack faultStack;
                                      std::printf("%d", LxOverflowStack());
                                  }).join();
                              },
                              "Error. Memory access violation"},
                    FaultCase{"RaisedSigill", SIGILL, [] { raise(SIGILL); },
                              "Error. Unrecognized exception code 0xc000001d"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST(LxFaultSignals, InstallFailsForAFolderThatDoesNotExist)
{
    const LxTestFolder scratch;
    // The log's folder does not exist, so installing must report false, and after
    // LxRemoveFaultHandlers SIGSEGV is back at the default handler.
    EXPECT_FALSE(LxInstallFaultHandlers((scratch / "missing" / "x.qorlog").c_str()));
    LxRemoveFaultHandlers();
    struct sigaction current{};
    sigaction(SIGSEGV, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// The fault handlers kept the log's file open through a link planted at its name.
TEST(LxFaultSignals, TheLogIsNotOpenedThroughALinkNorWaitedForOnAPipe)
{
    const LxTestFolder scratch;
    namespace fs = std::filesystem;
    const fs::path pipe = scratch / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LxWriteFile(scratch / "mine", "");
    fs::create_symlink(pipe, scratch / "to-pipe");
    fs::create_symlink(scratch / "mine", scratch / "to-mine");
    // A FIFO, a link to it and a link to a regular file must each be refused, and
    // LxReturnsWithoutWaitingOn catches an open that blocks waiting for a reader of the pipe.
    for (const char* name : {"pipe", "to-pipe", "to-mine"})
    {
        SCOPED_TRACE(name);
        bool installed = true;
        EXPECT_TRUE(
            LxReturnsWithoutWaitingOn(pipe, [&] { installed = LxInstallFaultHandlers((scratch / name).c_str()); }));
        EXPECT_FALSE(installed);
        LxRemoveFaultHandlers();
    }
    // The same regular file named directly is accepted, which shows the refusals above come from
    // the link or the pipe.
    EXPECT_TRUE(LxInstallFaultHandlers((scratch / "mine").c_str()));
    LxRemoveFaultHandlers();
}
