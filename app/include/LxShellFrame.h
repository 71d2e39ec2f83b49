#pragma once
#include <memory>

#include "LxFrameEx.h"

class LxMessageEvent;
class wxCloseEvent;
class wxCommandEvent;

/// The program's main window until the one with ribbon, status bar and panes
/// takes its place: the frame base in layout 1 for the main document. On
/// creation it becomes the main window (of wx and of the message layer) when
/// there is none, relays the begin/end events that workers send it, and
/// loads the patient index or starts its rebuild. It shows the About box
/// (command 57664). Closing it, by the user or by a termination signal,
/// cancels every worker, closes the project, destroys the window and ends
/// the main loop. It owns its document. UI thread.
class LxShellFrame : public LxFrameEx
{
public:
    /// The About box.
    static constexpr int ID_APP_ABOUT = 57664;

    LxShellFrame() = default;
    /// Deletes the document before the views go.
    ~LxShellFrame() override;

    /// Takes the document over, also when the window cannot be made, and
    /// creates the window for it; false when it could not be made (destroy
    /// the window then).
    bool Create(LxDocument* document);

protected:
    /// Marks the document as the main one, then builds the panes.
    bool OnCreateClient(LxDocument* document) override;

private:
    void _OnEventMessage(LxMessageEvent& message);
    void _OnAbout(wxCommandEvent& event);
    void _OnClose(wxCloseEvent& event);

    std::unique_ptr<LxDocument> m_ownedDocument;
};
