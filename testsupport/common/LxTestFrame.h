#pragma once
#include <wx/app.h>
#include <wx/frame.h>

#include "LxTestPump.h"

/// A shown frame that window tests put their windows in; destroyed with its
/// children, and the deletion carried out, when this goes. UI thread only.
class LxTestFrame
{
public:
    LxTestFrame(const char* title, const wxSize& size)
        : m_frame(new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), size))
    {
        m_frame->Show();
    }
    ~LxTestFrame()
    {
        m_frame->Destroy();
        LxPumpUntil([] {
            wxTheApp->ProcessIdle();
            return true;
        });
    }
    LxTestFrame(const LxTestFrame&) = delete;
    LxTestFrame& operator=(const LxTestFrame&) = delete;

    wxFrame* Get() const { return m_frame; }

private:
    wxFrame* m_frame;
};
