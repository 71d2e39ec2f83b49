#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/utils.h>
#include <wx/window.h>

/// Calls `attempt` from the event loop that runs next (a modal one too), and
/// again every 5 ms until it answers true; `attempt` keeps its own time limit.
/// UI thread only.
inline void LxRepeatInLoop(wxEvtHandler& handler, std::function<bool()> attempt)
{
    struct Repeat
    {
        wxEvtHandler& handler;
        std::function<bool()> attempt;

        static void Next(const std::shared_ptr<Repeat>& self)
        {
            if (!self->attempt())
                self->handler.CallAfter([self] {
                    wxMilliSleep(5);
                    Next(self);
                });
        }
    };
    const auto repeat = std::make_shared<Repeat>(Repeat{handler, std::move(attempt)});
    handler.CallAfter([repeat] { Repeat::Next(repeat); });
}

/// Shows the dialog modally and runs `act` inside its modal loop once
/// `ready` holds (or after 10 s, so a broken build cannot hang); the result
/// of ShowModal. `act` must end the dialog. UI thread only.
inline int LxRunModal(wxDialog& dialog, const std::function<bool()>& ready, const std::function<void()>& act)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    LxRepeatInLoop(dialog, [&] {
        if (!ready() && std::chrono::steady_clock::now() <= end)
            return false;
        act();
        return true;
    });
    return dialog.ShowModal();
}

/// For a dialog that the code under test shows itself: once the next modal
/// dialog of class D is up and `ready` holds for it (or after 10 s, so a
/// broken build cannot hang), runs `act` on it inside its modal loop; `act`
/// must end it. Call it before the action that shows the dialog. UI thread only.
template <class D>
void LxActOnNextModal(std::function<bool(D&)> ready, std::function<void(D&)> act)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    LxRepeatInLoop(*wxTheApp, [end, ready = std::move(ready), act = std::move(act)] {
        const bool late = std::chrono::steady_clock::now() > end;
        D* dialog = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* shown = dynamic_cast<D*>(window); shown != nullptr && shown->IsModal())
                dialog = shown;
        if (dialog == nullptr)
            return late;
        if (!ready(*dialog) && !late)
            return false;
        act(*dialog);
        return true;
    });
}

/// Clicks the button as the user would: its command event goes through its handlers.
inline void LxClick(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

/// For wxTEST_DIALOG: the next message box shows `text` (and, when one is
/// given, the `caption`) and is answered with `answer` (wxYES, wxNO, wxOK, ...).
/// No window may hold the mouse capture behind it: the user could not reach the box. UI thread.
class LxExpectMessageBox : public wxExpectModal<wxMessageDialog>
{
public:
    LxExpectMessageBox(wxString text, int answer, wxString caption = wxString())
        : wxExpectModal<wxMessageDialog>(answer), m_text(std::move(text)), m_caption(std::move(caption))
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage().utf8_string(), m_text.utf8_string());
        if (!m_caption.empty())
        {
            EXPECT_EQ(dialog->GetTitle().utf8_string(), m_caption.utf8_string());
        }
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
        return wxExpectModal<wxMessageDialog>::OnInvoked(dialog);
    }

private:
    wxString m_text;
    wxString m_caption;
};

/// While it exists, answers every message box with the next of `answers`
/// (wxYES, wxNO, wxOK, wxCANCEL; the last one again once they run out) and
/// keeps the texts shown; other modal dialogs show as usual, so that a test
/// can drive a dialog and the questions asked after it. UI thread.
class LxMessageBoxAnswers : public wxModalDialogHook
{
public:
    explicit LxMessageBoxAnswers(std::vector<int> answers) : m_answers(std::move(answers)) { Register(); }
    ~LxMessageBoxAnswers() override { Unregister(); }
    LxMessageBoxAnswers(const LxMessageBoxAnswers&) = delete;
    LxMessageBoxAnswers& operator=(const LxMessageBoxAnswers&) = delete;

    const std::vector<wxString>& Shown() const { return m_shown; }

protected:
    int Enter(wxDialog* dialog) override
    {
        const auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        m_shown.push_back(box->GetMessage());
        const int answer = m_answers.empty() ? wxCANCEL : m_answers[std::min(m_shown.size(), m_answers.size()) - 1];
        switch (answer)
        {
        case wxYES:
            return wxID_YES;
        case wxNO:
            return wxID_NO;
        case wxOK:
            return wxID_OK;
        default:
            return wxID_CANCEL;
        }
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<int> m_answers;
    std::vector<wxString> m_shown;
};

/// While it exists, answers every modal dialog of class D, the platform's own
/// dialogs that wx shows through its modal hook too, with what `answer`
/// returns for it (wxID_OK, wxID_CANCEL, ...) without showing it, and counts
/// them; other dialogs show as usual. UI thread.
template <class D>
class LxAnswerModal : public wxModalDialogHook
{
public:
    explicit LxAnswerModal(std::function<int(D&)> answer) : m_answer(std::move(answer)) { Register(); }
    ~LxAnswerModal() override { Unregister(); }
    LxAnswerModal(const LxAnswerModal&) = delete;
    LxAnswerModal& operator=(const LxAnswerModal&) = delete;

    int Count() const { return m_count; }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* shown = dynamic_cast<D*>(dialog);
        if (shown == nullptr)
            return wxID_NONE;
        ++m_count;
        return m_answer(*shown);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(D&)> m_answer;
    int m_count = 0;
};
