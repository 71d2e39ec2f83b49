// The output console: lines of every thread in its two lists, the desktop
// alert, its context menu, and a console gone while workers still log.
#include "COutputWnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/aui/auibook.h>
#include <wx/display.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/arrstr.h>

#include "LxLog.h"
#include "LxTestFrame.h"
#include "LxTestLog.h"
#include "LxTestPump.h"
#include "LxTestWindowInput.h"

namespace
{
/// The titles the alert takes.
bool IsAlertTitle(const wxString& title)
{
    // A top-level window counts as an alert by its title alone, so any other top-level window with
    // one of these three titles would be counted too.
    return title == wxS("Warning") || title == wxS("Error") || title == wxS("Message");
}

/// The alerts open now, newest last.
std::vector<wxTopLevelWindow*> OpenAlerts()
{
    std::vector<wxTopLevelWindow*> alerts;
    // Windows already being deleted are skipped, so an alert that has been destroyed but not yet
    // collected at idle time no longer counts as open.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window);
            top != nullptr && !top->IsBeingDeleted() && IsAlertTitle(top->GetTitle()))
            alerts.push_back(top);
    return alerts;
}

/// Closes every open alert and waits until they are gone; false when one stays.
bool CloseAlerts()
{
    // Destroy only schedules the deletion of a top-level window. Each one stays in
    // wxTopLevelWindows until idle processing deletes it, which is why the pump below runs
    // ProcessIdle.
    for (wxTopLevelWindow* alert : OpenAlerts())
        alert->Destroy();
    return LxPumpUntil([] {
        wxTheApp->ProcessIdle(); // deletes the windows destroyed
        return OpenAlerts().empty();
    });
}

/// Whether a static text of the window (at any depth) shows `text`.
bool ShowsText(const wxWindow* window, const wxString& text)
{
    // This searches depth first. A label matches only when its whole label equals the text, so a
    // label broken by added newlines does not match.
    for (const wxWindow* child : window->GetChildren())
    {
        if (auto* label = dynamic_cast<const wxStaticText*>(child); label != nullptr && label->GetLabel() == text)
            return true;
        if (ShowsText(child, text))
            return true;
    }
    return false;
}

// Copies every line by index, from 0 to GetLineCount() - 1, in list order.
std::vector<wxString> Lines(const COutputList& list)
{
    std::vector<wxString> lines;
    for (int i = 0; i < list.GetLineCount(); ++i)
        lines.push_back(list.GetLine(i));
    return lines;
}

/// The lines of the list that contain `text`.
std::vector<wxString> LinesWith(const COutputList& list, const wxString& text)
{
    std::vector<wxString> lines;
    for (const wxString& line : Lines(list))
        if (line.Contains(text))
            lines.push_back(line);
    return lines;
}
} // namespace

// The suite is named after the class it tests.
namespace coutputwnd
{
// Each test gets a frame with an AUI manager, a plain centre panel and the console docked as a
// bottom pane, all taken down again in TearDown.
class COutputWnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The worker tests trace at level 6, and TearDown sets the level back to 1.
        LxLog::Instance()->SetTraceLevel(6);
        frame = new LxTestFrame(wxSize(800, 600));
        // The alert tests compare positions against the display of this main window.
        frame->SetAsMainWindow();
        manager = std::make_unique<wxAuiManager>(frame);
        manager->AddPane(new wxPanel(frame), wxAuiPaneInfo().Name(wxS("centre")).CenterPane());
        // Construction takes two steps. If Create fails, the fatal assertion ends SetUp and gtest
        // skips the test body.
        pane = new ::COutputWnd();
        ASSERT_TRUE(pane->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(700, 200)));
        manager->AddPane(pane, wxAuiPaneInfo().Name(wxS("Output")).Caption(wxS("Output")).Bottom().BestSize(700, 200));
        manager->Update();
        // A predicate that never holds turns LxPumpUntil into a plain pump bounded by its second
        // argument. This lets the first layout and any pending events run.
        LxPumpUntil([] { return false; }, 50);
    }
    void TearDown() override
    {
        // UnInit unhooks the manager from the frame while both still exist. Resetting the manager
        // afterwards deletes it before the frames are destroyed.
        manager->UnInit();
        manager.reset();
        LxTestFrame::DestroyAll();
        LxLog::Instance()->SetTraceLevel(1);
    }

    /// Pumps until the list holds at least `count` lines containing `text`.
    bool WaitForLines(const COutputList* list, const wxString& text, size_t count = 1)
    {
        // Returns false if the list never reaches `count` matching lines before the pump gives up.
        return LxPumpUntil([&] { return LinesWith(*list, text).size() >= count; });
    }

    /// Destroys the pane and waits until it is deleted.
    void DestroyPane()
    {
        // The pane is detached first so the manager holds no pane entry for a window about to be
        // deleted.
        manager->DetachPane(pane);
        // The weak reference becomes null only when the window is really deleted, which happens at
        // idle time after Destroy.
        const wxWeakRef<wxWindow> gone(pane);
        pane->Destroy();
        // Cleared so that nothing later in the test or in TearDown can reach the deleted pane.
        pane = nullptr;
        ASSERT_TRUE(LxPumpUntil([&gone] {
            wxTheApp->ProcessIdle();
            return !gone;
        }));
    }

    LxTestFrame* frame = nullptr;
    std::unique_ptr<wxAuiManager> manager;
    ::COutputWnd* pane = nullptr;
};

// Each type is logged once while nesting is raised two levels. The checks expect the tag to follow
// the stamp directly, so no indentation reaches the console.
TEST_F(COutputWnd, RoutesEachTypeToItsListAsPrefixAndTextWithoutNestingDots)
{
    struct Case
    {
        LxLogger::Type type;
        // True means the line belongs in the debug list, false means it belongs in the messages
        // list.
        bool debug;
        // The text expected between the stamp and the message; it is empty for user messages and
        // traces.
        const wchar_t* tag;
    };
    const std::vector<Case> cases = {
        {LxLogger::LOG_INFO, false, L" "},    {LxLogger::LOG_WARNING, false, L" WARNING:"},
        {LxLogger::LOG_ERROR, false, L" ERROR:"}, {LxLogger::LOG_DEBUG, true, L" DEBUG:"},
        {LxLogger::LOG_USER_MESSAGE, false, L""}, {LxLogger::LOG_TRACE, true, L""},
    };
    wxString prefix;
    // Only the length of the trace prefix is used, and it serves as the stamp length for every
    // type.
    LxLog::GetMessagePrefix(LxLogger::LOG_TRACE, prefix);
    const size_t stampLength = prefix.length(); // "[dd.mm.yy hh:mm:ss.mmm]"
    LxLog::Instance()->IncIndent();
    LxLog::Instance()->IncIndent();
    for (const Case& c : cases)
        LxLog::Instance()->LogMessage(c.type, 0, L"routed %d %s", int(c.type), L"text");
    LxLog::Instance()->DecIndent();
    LxLog::Instance()->DecIndent();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.type));
        const wxString text = wxString::Format(wxS("routed %d text"), int(c.type));
        const COutputList* shown = c.debug ? pane->GetDebugList() : pane->GetMessagesList();
        const COutputList* other = c.debug ? pane->GetMessagesList() : pane->GetDebugList();
        ASSERT_TRUE(WaitForLines(shown, text));
        const std::vector<wxString> lines = LinesWith(*shown, text);
        // There is exactly one line because each type was logged once.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].StartsWith(wxS("[")));
        // Mid drops the stamp, so for a warning the rest must read " WARNING:routed <n> text",
        // with no space after the colon and no indent.
        EXPECT_EQ(lines[0].Mid(stampLength), wxString(c.tag) + text);
        // The same text must not appear in the other list.
        EXPECT_TRUE(LinesWith(*other, text).empty());
    }
}

TEST_F(COutputWnd, TracesItsCreationAtLevelOneIntoTheDebugList)
{
    // Captures the log from this point on, so the creation trace of the second window is recorded.
    LxCapturedLog log;
    // A second console created outside AUI. Its own debug list must show its creation trace.
    auto* second = new ::COutputWnd();
    ASSERT_TRUE(second->Create(frame, wxID_ANY));
    EXPECT_TRUE(log.Any([](const LxCapturedLog::Line& line) {
        return line.type == LxLogger::LOG_TRACE && line.level == 1 && line.text == wxS("Output window is created");
    }));
    EXPECT_TRUE(WaitForLines(second->GetDebugList(), wxS("Output window is created")));
    // As a child of the frame it would otherwise be deleted with the frame in TearDown.
    second->Destroy();
}

TEST_F(COutputWnd, AThousandTraceLinesOfAWorkerAppearInOrderAtTheNextRefresh)
{
    constexpr int kLines = 1000;
    // The UI thread does not pump while the worker logs: every line waits for one refresh.
    std::thread worker([] {
        for (int i = 0; i < kLines; ++i)
            LxLog::Instance()->Trace(6, L"worker line %d", i);
    });
    // The worker is joined before any pumping, so all 1000 lines are already queued when the UI
    // thread refreshes.
    worker.join();
    ASSERT_TRUE(WaitForLines(pane->GetDebugList(), wxS("worker line"), kLines));
    const std::vector<wxString> lines = LinesWith(*pane->GetDebugList(), wxS("worker line"));
    ASSERT_EQ(lines.size(), size_t(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_TRUE(lines[size_t(i)].EndsWith(wxString::Format(wxS("worker line %d"), i))) << lines[size_t(i)];
    // The list shows its last line.
    const long last = pane->GetDebugList()->GetItemCount() - 1;
    // Searching from -1 finds the first selected item, which must be the last one: with 1000
    // lines, item 999.
    EXPECT_EQ(pane->GetDebugList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), last);
}

// The column is as wide as the widest line, whatever its characters, so that
// no line is cut; a later shorter line leaves it so.
TEST_F(COutputWnd, TheColumnShowsTheWidestLineWhole)
{
    COutputList* list = pane->GetMessagesList();
    // A run of 150 wide letters, a line mixing UTF-8 text with ASCII runs, and a short line that
    // must not narrow the column.
    const std::vector<wxString> lines = {
        wxString(wxS('W'), 150),
        wxString::FromUTF8("\xce\xa9\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 wide ") + wxString(wxS('m'), 60) +
            wxString::FromUTF8(" \xe2\x80\x94 ") + wxString(wxS('M'), 40),
        wxS("short"),
    };
    // Lines are added one at a time. After each, the column must be at least as wide as that line
    // drawn in the list's font.
    for (const wxString& line : lines)
    {
        SCOPED_TRACE(line);
        list->AddLines({line});
        EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(line).x);
    }
    // After the short line, the column must still fit both long lines.
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(lines[1]).x);
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(lines[0]).x);
}

TEST_F(COutputWnd, AWarningThenAnErrorBeforeOneRefreshShowOneErrorAlert)
{
    // Both reports are logged before any pumping, so a single refresh sees both of them.
    LxLog::Instance()->ReportWarning(L"the first %s", L"warning");
    LxLog::Instance()->ReportError(L"the %s that wins", L"error");
    ASSERT_TRUE(WaitForLines(pane->GetMessagesList(), wxS("the error that wins")));
    ASSERT_TRUE(LxPumpUntil([] { return !OpenAlerts().empty(); }));

    const std::vector<wxTopLevelWindow*> alerts = OpenAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The open alert must be the very window the pane reports.
    EXPECT_EQ(alerts[0], pane->GetAlert());
    EXPECT_EQ(alerts[0]->GetTitle(), wxS("Error"));
    EXPECT_TRUE(ShowsText(alerts[0], wxS("the error that wins")));
    // The warning was replaced by the error, not shown alongside it.
    EXPECT_FALSE(ShowsText(alerts[0], wxS("the first warning")));
    // At the bottom right of the work area of the main window's display.
    const wxRect area = wxDisplay(unsigned(std::max(wxDisplay::GetFromWindow(frame), 0))).GetClientArea();
    // The bottom-right corners of the alert and the work area must coincide exactly.
    EXPECT_EQ(alerts[0]->GetRect().GetBottomRight(), area.GetBottomRight());
}

// An export into a folder that cannot be written fails image after image:
// one alert shows the latest of them while it is open, the console all.
TEST_F(COutputWnd, ABurstOfErrorsShowsOneAlertThatTheLatestReuses)
{
    // The alert seen for the first error. Every later error must reuse this same window.
    wxFrame* first = nullptr;
    for (int i = 1; i <= 30; ++i)
    {
        const wxString text = wxString::Format(wxS("image %d could not be written"), i);
        // The text is passed as the argument of %s, so a percent sign inside it is not read as a
        // format.
        LxLog::Instance()->ReportError(L"%s", text.wc_str());
        ASSERT_TRUE(WaitForLines(pane->GetMessagesList(), text));
        // Waits until the alert shows this very error, not merely until some alert exists.
        ASSERT_TRUE(LxPumpUntil([&] { return pane->GetAlert() != nullptr && ShowsText(pane->GetAlert(), text); }));
        if (first == nullptr)
            first = pane->GetAlert();
        EXPECT_EQ(pane->GetAlert(), first) << i;
        EXPECT_EQ(OpenAlerts().size(), 1u) << i;
    }
    LxLog::Instance()->ReportWarning(L"a warning after them");
    // A warning takes over the same window and changes its title.
    ASSERT_TRUE(LxPumpUntil([&] { return ShowsText(first, wxS("a warning after them")); }));
    EXPECT_EQ(OpenAlerts().size(), 1u);
    EXPECT_EQ(first->GetTitle(), wxS("Warning"));
    // All 30 errors reach the console, although at each step the alert showed only the latest.
    EXPECT_EQ(LinesWith(*pane->GetMessagesList(), wxS("could not be written")).size(), 30u);
}

// Why nothing opened stays in the alert when the patient index's scan ends just
// after: whether the routine message comes before the refresh or once the alert is shown.
TEST_F(COutputWnd, ARoutineMessageLeavesAWarningOrAnErrorInTheAlert)
{
    struct Case
    {
        LxLogger::Type type;
        const wchar_t* title;
        bool shownFirst; // the alert shows the reason before the routine message comes
    };
    // Each alerting type is tried twice: once with the routine message logged before the reason is
    // shown, and once after.
    for (const Case& c : std::vector<Case>{{LxLogger::LOG_WARNING, L"Warning", false},
                                           {LxLogger::LOG_ERROR, L"Error", false},
                                           {LxLogger::LOG_WARNING, L"Warning", true},
                                           {LxLogger::LOG_ERROR, L"Error", true}})
    {
        SCOPED_TRACE(wxString::Format(wxS("%s, shown first %d"), c.title, int(c.shownFirst)));
        // Every case starts with no alert open.
        ASSERT_TRUE(CloseAlerts());
        const wxString reason = wxString::Format(wxS("Cannot open \"/data/ct %d\": permission denied"), int(c.type));
        LxLog::Instance()->LogMessage(c.type, 0, L"%s", reason.wc_str());
        // When shownFirst is set, the test waits for the alert to show the reason before logging
        // the routine message. Otherwise both messages reach the same refresh.
        if (c.shownFirst)
        {
            ASSERT_TRUE(
                LxPumpUntil([&] { return pane->GetAlert() != nullptr && ShowsText(pane->GetAlert(), reason); }));
        }
        LxLog::Instance()->ReportUserMessage(L"Directory scanning ended");
        // Listed by the refresh that also gives the alert its message.
        ASSERT_TRUE(WaitForLines(pane->GetMessagesList(), wxS("Directory scanning ended")));
        const std::vector<wxTopLevelWindow*> alerts = OpenAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->GetTitle(), c.title);
        EXPECT_TRUE(ShowsText(alerts[0], reason));
        // The routine message is listed in the console but must not appear in the alert.
        EXPECT_FALSE(ShowsText(alerts[0], wxS("Directory scanning ended")));
        // Cleared so that the next case's wait cannot find this case's "Directory scanning ended".
        pane->GetMessagesList()->Clear();
    }
    // Once the alert is gone, a routine message has its own.
    ASSERT_TRUE(CloseAlerts());
    LxLog::Instance()->ReportUserMessage(L"Image export is done!");
    ASSERT_TRUE(LxPumpUntil(
        [] { return OpenAlerts().size() == 1 && ShowsText(OpenAlerts()[0], wxS("Image export is done!")); }));
    EXPECT_EQ(OpenAlerts()[0]->GetTitle(), wxS("Message"));
}

// The log tells what the user saw in the alerts after they closed: each
// message shown, one that did not take the reason's place, and the close.
TEST_F(COutputWnd, TheLogRecordsWhatEachAlertShowedAndItsClose)
{
    ASSERT_TRUE(CloseAlerts());
    // Capturing starts after earlier alerts are closed, so only this test's alert records are
    // seen.
    const LxCapturedLog log;
    const wxString reason = wxS("Cannot open \"/data/ct\": permission denied");
    const wxString skipped = wxS("Skipped \"/data/ct/1\": not a DICOM file");
    LxLog::Instance()->ReportError(L"%s", reason.wc_str());
    ASSERT_TRUE(LxPumpUntil([&] { return pane->GetAlert() != nullptr && ShowsText(pane->GetAlert(), reason); }));
    // Logged while the error is shown, so the record must say it did not replace the error.
    LxLog::Instance()->ReportUserMessage(L"Directory scanning ended");
    ASSERT_TRUE(WaitForLines(pane->GetMessagesList(), wxS("Directory scanning ended")));
    // A warning does replace the error, and the title becomes "Warning".
    LxLog::Instance()->ReportWarning(L"%s", skipped.wc_str());
    ASSERT_TRUE(LxPumpUntil([&] { return ShowsText(pane->GetAlert(), skipped); }));
    pane->GetAlert()->Close(); // as its time's end does
    ASSERT_TRUE(LxPumpUntil([] {
        wxTheApp->ProcessIdle();
        return OpenAlerts().empty();
    }));

    std::vector<wxString> records;
    // Keeps only trace lines that begin with "Alert ", in log order.
    for (const LxCapturedLog::Line& line : log.Lines())
        if (line.type == LxLogger::LOG_TRACE && line.text.StartsWith(wxS("Alert ")))
            records.push_back(line.text);
    // Four records, in order: the error shown, the routine message not taking its place, the
    // warning shown, and the close under the last title.
    EXPECT_EQ(records, (std::vector<wxString>{wxS("Alert \"Error\" shows: ") + reason,
                                              wxS("Alert \"Error\" not replaced by: Directory scanning ended"),
                                              wxS("Alert \"Warning\" shows: ") + skipped,
                                              wxS("Alert \"Warning\" closed")}));
}

// A reason that names a long path is read whole: the alert breaks it into
// lines that fit the alert, which lies on the screen.
TEST_F(COutputWnd, ALongReasonIsWrappedWhole)
{
    // The path holds a run of 180 letters with no spaces.
    const wxString path = wxS("/media/archive/") + wxString(wxS('x'), 180) + wxS("/IM0001");
    const wxString text = wxS("Skipped \"") + path +
                          wxS("\": the header declares 3 frames of 512 × 512 pixels, 1 samples of 16 bits, where the "
                              "pixel data holds 1024 bytes");
    LxLog::Instance()->ReportWarning(L"%s", text.wc_str());
    ASSERT_TRUE(LxPumpUntil([&] { return pane->GetAlert() != nullptr; }));
    wxWindow* alert = pane->GetAlert();
    const wxStaticText* body = nullptr;
    // Keeps the last static text found, depth first, and the test takes it as the alert's body.
    std::function<void(const wxWindow*)> find = [&](const wxWindow* window) {
        for (const wxWindow* child : window->GetChildren())
        {
            if (auto* label = dynamic_cast<const wxStaticText*>(child))
                body = label;
            find(child);
        }
    };
    find(alert);
    ASSERT_NE(body, nullptr);
    wxString shown = body->GetLabel();
    // Only newlines are removed. A break that replaced a space instead of adding a newline would
    // lose that space and fail the equality.
    shown.Replace(wxS("\n"), wxEmptyString);
    EXPECT_EQ(shown, text);
    const wxRect bodyRect(body->GetScreenPosition(), body->GetSize());
    const wxRect alertRect = alert->GetScreenRect();
    // Passing '\0' as the escape character turns escaping off, so a backslash in the label cannot
    // join two lines.
    for (const wxString& line : wxSplit(body->GetLabel(), wxS('\n'), wxS('\0')))
        EXPECT_LE(body->GetTextExtent(line).x, body->GetSize().x) << line;
    // The body must lie wholly inside the alert, and the alert wholly inside the work area of the
    // frame's display.
    EXPECT_TRUE(alertRect.Contains(bodyRect)) << alertRect.x << "," << alertRect.width << " " << bodyRect.x << ","
                                              << bodyRect.width;
    const wxRect area = wxDisplay(unsigned(std::max(wxDisplay::GetFromWindow(frame), 0))).GetClientArea();
    EXPECT_TRUE(area.Contains(alertRect));
}

TEST_F(COutputWnd, EachAlertingTypeTitlesItsAlertAndInformationShowsNone)
{
    struct Case
    {
        LxLogger::Type type;
        const wchar_t* title; // null: no alert
    };
    for (const Case& c : std::vector<Case>{{LxLogger::LOG_INFO, nullptr},
                                           {LxLogger::LOG_WARNING, L"Warning"},
                                           {LxLogger::LOG_ERROR, L"Error"},
                                           {LxLogger::LOG_USER_MESSAGE, L"Message"},
                                           {LxLogger::LOG_DEBUG, nullptr},
                                           {LxLogger::LOG_TRACE, nullptr}})
    {
        SCOPED_TRACE(int(c.type));
        ASSERT_TRUE(CloseAlerts());
        const wxString text = wxString::Format(wxS("alerting %d"), int(c.type));
        LxLog::Instance()->LogMessage(c.type, 0, L"%s", text.wc_str());
        // Debug and trace lines go to the debug list; every other type goes to the messages list.
        const bool debug = c.type == LxLogger::LOG_DEBUG || c.type == LxLogger::LOG_TRACE;
        ASSERT_TRUE(WaitForLines(debug ? pane->GetDebugList() : pane->GetMessagesList(), text));
        // Extra pumping after the line appears gives an alert time to open before its absence is
        // checked.
        LxPumpUntil([] { return false; }, 50);
        const std::vector<wxTopLevelWindow*> alerts = OpenAlerts();
        if (c.title == nullptr)
        {
            EXPECT_TRUE(alerts.empty());
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->GetTitle(), c.title);
        EXPECT_TRUE(ShowsText(alerts[0], text));
    }
}

TEST_F(COutputWnd, TheContextMenuClearsItsListHidesThePaneAndCopiesNothing)
{
    LxLog::Instance()->Trace(1, L"kept in debug");
    LxLog::Instance()->ReportUserMessage(L"kept in messages");
    ASSERT_TRUE(WaitForLines(pane->GetDebugList(), wxS("kept in debug")));
    ASSERT_TRUE(WaitForLines(pane->GetMessagesList(), wxS("kept in messages")));
    COutputList* messages = pane->GetMessagesList();

    // A context-menu event at (5, 5) in the list's client area, converted to screen coordinates
    // and sent straight to the list's handler.
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, messages->GetId(), messages->ClientToScreen(wxPoint(5, 5)));
    menu.SetEventObject(messages);
    messages->GetEventHandler()->ProcessEvent(menu);
    // Exactly one menu must have been requested, and it must be owned by the messages list.
    ASSERT_EQ(frame->Popups().size(), 1u);
    EXPECT_EQ(frame->Popups()[0].owner, messages);
    EXPECT_EQ(frame->Popups()[0].items, (std::vector<wxString>{wxS("Copy"), wxS("Clear"), wxS(""), wxS("Hide")}));

    const std::vector<wxString> before = Lines(*messages);
    // Copy must leave the list's lines exactly as they were.
    LxPostCommand(messages, COutputList::ID_EDIT_COPY);
    EXPECT_EQ(Lines(*messages), before);

    // Clear empties both the line store and the displayed items, and only in this list.
    LxPostCommand(messages, COutputList::ID_EDIT_CLEAR);
    EXPECT_EQ(messages->GetLineCount(), 0);
    EXPECT_EQ(messages->GetItemCount(), 0);
    EXPECT_FALSE(LinesWith(*pane->GetDebugList(), wxS("kept in debug")).empty());

    ASSERT_TRUE(pane->IsShown());
    // Sent from the debug list, the hide command hides the whole pane, both in the AUI layout and
    // as a window.
    LxPostCommand(pane->GetDebugList(), COutputList::ID_VIEW_OUTPUTWND);
    EXPECT_FALSE(manager->GetPane(pane).IsShown());
    EXPECT_FALSE(pane->IsShown());
}

TEST_F(COutputWnd, WorkersLoggingAfterThePaneIsGoneDoNotTouchIt)
{
    LxCapturedLog log;
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    // Logs as fast as it can until told to stop, counting each line.
    std::thread worker([&] {
        while (!stop.load())
        {
            LxLog::Instance()->Trace(6, L"still logging %d", logged.load());
            ++logged;
        }
    });
    // More than 100 lines are logged before the pane goes.
    ASSERT_TRUE(LxPumpUntil([&] { return logged.load() > 100; }));
    // The pane is destroyed while the worker keeps logging.
    DestroyPane();
    const int atDestruction = logged.load();
    // At least 100 more lines are logged after the pane has been deleted.
    ASSERT_TRUE(LxPumpUntil([&] { return logged.load() > atDestruction + 100; }));
    stop = true;
    worker.join();
    LxPumpUntil([] { return false; }, 50);
    // The capture must hold every line, including those logged after the pane was deleted.
    EXPECT_GT(log.Count(LxLogger::LOG_TRACE, wxS("still logging")), atDestruction + 100);
}
} // namespace coutputwnd
