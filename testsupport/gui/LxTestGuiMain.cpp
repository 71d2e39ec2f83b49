// Window tests: wx starts only after GoogleTest has answered --gtest_list_tests,
// so test discovery needs no display.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef LX_TEST_WXAPP
// The program's windows need one of Velmora's application classes (lx_add_tests WXAPP).
#include LX_TEST_WXAPP_HEADER
using TestApp = LX_TEST_WXAPP;
#endif

namespace
{
#ifndef LX_TEST_WXAPP
class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
#endif

// A failed wx assertion fails the test instead of opening a dialog nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond << " in " << func << " (" << file << ":" << line << "): " << msg;
}

const char* DisplayName()
{
    const char* name = gdk_get_display_arg_name();
    if (name == nullptr)
        name = std::getenv("DISPLAY");
    return name != nullptr ? name : "(DISPLAY not set)";
}

/// The X server of a test that runs with a display of its own
/// (LX_TEST_OWN_DISPLAY=1, for tests of the keyboard focus, popup menus and
/// windows read from the screen): Xvfb on a display number it chooses itself,
/// ended with the test program (also when the program dies).
class OwnDisplay
{
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;
    ~OwnDisplay()
    {
        if (m_server <= 0)
            return;
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
    }

    /// Starts the server and points DISPLAY at it; false, with a message, when it does not start.
    bool Start()
    {
        const std::string server = FindServer();
        if (server.empty())
        {
            std::fprintf(stderr, "window tests: Xvfb not found for a display of the test's own\n");
            return false;
        }
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        const std::string fdText = std::to_string(pipeFds[1]);
        std::vector<const char*> args{server.c_str(), "-displayfd",     fdText.c_str(), "-screen", "0",
                                      "1280x1024x24", "-nolisten",      "tcp",          nullptr};
        m_server = fork();
        if (m_server == 0)
        {
            // Only async-signal-safe calls between fork and exec.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            fcntl(pipeFds[1], F_SETFD, 0);
            execv(server.c_str(), const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(pipeFds[1]);
        std::string number;
        if (m_server > 0)
            number = ReadNumber(pipeFds[0]);
        close(pipeFds[0]);
        if (number.empty())
        {
            std::fprintf(stderr, "window tests: Xvfb gave no display number\n");
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

private:
    static std::string FindServer()
    {
        const char* path = std::getenv("PATH");
        std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
        std::size_t start = 0;
        while (start <= dirs.size())
        {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string candidate = dirs.substr(start, end - start) + "/Xvfb";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return {};
    }

    /// The display number the server writes once it accepts clients, within 30 s.
    static std::string ReadNumber(int fd)
    {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 200) <= 0)
                continue;
            char c = 0;
            if (read(fd, &c, 1) != 1)
                return {};
            if (c == '\n')
                return number;
            number += c;
        }
        return {};
    }

    pid_t m_server = -1;
};

/// Opens GDK's default display, which wx then starts on; a loaded or late X server refuses a while.
bool OpenDisplay(int& argc, char**& argv)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto patience = std::chrono::seconds(30);
    constexpr auto pause = std::chrono::milliseconds(200);
    const auto deadline = Clock::now() + patience;
    int tries = 1;
    while (!gdk_init_check(&argc, &argv))
    {
        if (Clock::now() >= deadline)
        {
            std::fprintf(stderr, "window tests: cannot open the display %s (%d tries in %lld s)\n", DisplayName(),
                         tries, static_cast<long long>(patience.count()));
            return false;
        }
        // Nothing announces when the server will accept a client.
        std::this_thread::sleep_for(pause);
        ++tries;
    }
    if (tries > 1)
        std::fprintf(stderr, "window tests: display %s opened after %d tries\n", DisplayName(), tries);
    return true;
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    OwnDisplay ownDisplay;
    const char* own = std::getenv("LX_TEST_OWN_DISPLAY");
    if (own != nullptr && std::string(own) == "1" && !ownDisplay.Start())
        return EXIT_FAILURE;
    if (!OpenDisplay(argc, argv))
        return EXIT_FAILURE;
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "window tests: wx did not start on the display %s\n", DisplayName());
        return EXIT_FAILURE;
    }
    if (!wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "window tests: the application's OnInit failed on the display %s\n", DisplayName());
        wxEntryCleanup();
        return EXIT_FAILURE;
    }
    wxSetAssertHandler(FailOnAssert);
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
