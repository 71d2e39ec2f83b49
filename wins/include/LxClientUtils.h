#pragma once

class LxView;

/// Finds the image view the user works in.
class LxClientUtils
{
public:
    /// The active pane of the application's main window when that is an
    /// LxFrameWnd; null otherwise. UI thread.
    static LxView* GetActivePane();
};
