#pragma once
#include <functional>

class LxDocument;
class LxFrameWnd;
class LxView;
class wxWindow;

/// What makes a document with its window: a document, a frame for it and,
/// when the template has a view maker, one view in that frame. The program
/// holds one template per kind of window. UI thread only.
class LxDocTemplate
{
public:
    /// A new document (not yet set up).
    using DocumentMaker = std::function<LxDocument*()>;
    /// A new, created frame window for the document.
    using FrameMaker = std::function<LxFrameWnd*(LxDocument* document)>;
    /// A new view object (not yet created as a window).
    using ViewMaker = std::function<LxView*()>;

    /// The view maker may be empty: such frames build their views themselves.
    LxDocTemplate(DocumentMaker document, FrameMaker frame, ViewMaker view = {});

    /// A new document that deletes itself when its last view goes; null when
    /// the maker gives none.
    LxDocument* CreateNewDocument() const;
    /// A new frame for the document and, with a view maker, a view filling
    /// it, created as the frame's child and added to the document. Null when
    /// the frame maker gives none or the view cannot be created (the frame is
    /// then destroyed).
    LxFrameWnd* CreateNewFrame(LxDocument* document) const;
    /// The frame's LxFrameWnd::InitialUpdateFrame.
    void InitialUpdateFrame(LxFrameWnd* frame, LxDocument* document, bool visible) const;

private:
    DocumentMaker m_document;
    FrameMaker m_frame;
    ViewMaker m_view;
};
