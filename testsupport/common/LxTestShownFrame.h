#pragma once
#include <wx/app.h>
#include <wx/frame.h>

#include "LxTestPump.h"

/// A shown frame that window tests put their windows in; destroyed with its
/// children, and the deletion carried out, when this goes. UI thread only.
class LxTestShownFrame
{
public:
    LxTestShownFrame(const char* title, const wxSize& size)
        : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), size))
    {
        m_frame->Show();
    }
    ~LxTestShownFrame()
    {
        m_frame->Destroy();
        LxPumpUntil([] {
            wxTheApp->ProcessIdle();
            return true;
        });
    }
    LxTestShownFrame(const LxTestShownFrame&) = delete;
    LxTestShownFrame& operator=(const LxTestShownFrame&) = delete;

    wxFrame* Get() const { return m_frame; }

private:
    wxFrame* m_frame;
};
