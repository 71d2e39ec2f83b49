// Window tests: wx starts only after GoogleTest has answered --gtest_list_tests,
// so test discovery needs no display.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
