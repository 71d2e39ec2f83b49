// Window tests: wx starts only after GoogleTest has answered --gtest_list_tests,
// so test discovery needs no display.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/init.h>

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
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
