#pragma once
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

/// One pixel as the X server holds it: red, green, blue.
using LxTestRgb = std::array<unsigned char, 3>;

/// Where a window lies: its top-left corner and size.
struct LxTestRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The main window of a program started as a process (LxTestProgram), read
/// pixel by pixel from the X display named by DISPLAY, as the user sees it.
/// The window is the process's largest mapped top-level window (inside the
/// frame a window manager gives it, if one runs); once found
/// it keeps its contents in a backing store, so windows of other programs
/// that cover it meanwhile change nothing read. X errors (a window that went
/// away) only make the calls answer false. Clicks go through the display's
/// test extension, as the user's would. One thread uses it.
class LxTestProgramWindow
{
public:
    explicit LxTestProgramWindow(pid_t pid);
    ~LxTestProgramWindow();
    LxTestProgramWindow(const LxTestProgramWindow&) = delete;
    LxTestProgramWindow& operator=(const LxTestProgramWindow&) = delete;

    /// There is a display.
    bool IsOpen() const { return m_display != nullptr; }
    /// Looks for the window (again); false while the process shows none.
    bool Find();
    /// The window's size at the last Find.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Where the window lay on the screen at the last Find: the top-left
    /// corner of the window manager's frame around it, or of the window itself.
    int X() const { return m_x; }
    int Y() const { return m_y; }

    /// The pixel at (x, y) of the window; false when it cannot be read.
    bool Pixel(int x, int y, LxTestRgb& rgb);
    /// Row y of the window, left to right; false when it cannot be read.
    bool Row(int y, std::vector<LxTestRgb>& row);

    /// The process's shown top-level windows, popup menus included.
    int CountShown();
    /// Where the process's other shown top-level windows (drop-downs,
    /// popup menus, alerts, shown under others too) lie, in the coordinates
    /// of the window found last, as Click takes them; the largest first.
    std::vector<LxTestRect> OtherWindows();
    /// The user's click of the mouse button (1 left, 3 right) at (x, y) of
    /// the window found last, raised first, through the display's test
    /// extension; false when another window lies over that point (nothing
    /// is clicked then) or the display refused it.
    bool Click(int x, int y, unsigned button);
    /// The same click at the point (fx, fy) of the process's popup menu,
    /// as fractions of its size; false without one (nothing is clicked then).
    bool ClickInPopup(double fx, double fy, unsigned button);
    /// The same click in the middle of the title bar that a window manager
    /// draws over the window found last; false without one.
    bool ClickTitleBar(unsigned button);
    /// The window found last has the keyboard: the display's input focus is it or lies within it.
    bool HasKeyboard();
    /// The user's keys, pressed and released one after the other, through
    /// the display's test extension: X key names ("Alt_L", "h", "Escape"),
    /// to the window that has the keyboard; false when the display refused
    /// one or knows no such key.
    bool Type(const std::vector<std::string>& keys);
    /// Asks the window manager to maximise the window found last, as its
    /// title bar's button does; false when the request cannot be sent.
    bool Maximise();
    /// The same for the title bar's restore button of a maximised window.
    bool Restore();
    /// Moves the window found last so that the top-left corner of its frame
    /// (of the window itself without a window manager) lies at (x, y) of the
    /// screen, and sizes the window to width × height, as the user's drag of
    /// its title bar and edge does; false when the request cannot be sent.
    bool MoveResize(int x, int y, int width, int height);
    /// Asks the window manager to minimise the window found last, as its
    /// title bar's button does; false when the request cannot be sent.
    bool Minimise();
    /// Shows a small window of another client (this one) in the screen's
    /// lower right corner and asks the window manager to give it the keyboard,
    /// as the user's click on another program's window does; it stays until
    /// this object goes. False when it cannot be shown.
    bool ShowAnotherWindow();

private:
    struct Shown
    {
        unsigned long window;
        /// The root window's child that holds it: a window manager's frame, or the window itself.
        unsigned long top;
        int width;
        int height;
        /// Placed by the program itself, as popup menus are.
        bool popup;
    };

    std::vector<Shown> _ShownWindows();
    bool _Click(unsigned long window, unsigned long top, int x, int y, unsigned button);
    bool _Read(int x, int y, int width, std::vector<LxTestRgb>& pixels);
    bool _SetMaximised(bool maximised);
    /// Sends the window manager a request about `window`, as a pager or task bar does.
    bool _AskWindowManager(unsigned long window, const char* request, const std::array<long, 4>& data);

    pid_t m_pid;
    struct _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    unsigned long m_top = 0;
    /// The window ShowAnotherWindow shows; 0 while none.
    unsigned long m_another = 0;
    int m_width = 0;
    int m_height = 0;
    int m_x = 0;
    int m_y = 0;
};

/// Waits at most `timeout` until a window manager manages the windows of the
/// display named by DISPLAY: the root window names its check window, and that
/// window names itself (_NET_SUPPORTING_WM_CHECK).
bool LxTestWaitForWindowManager(std::chrono::milliseconds timeout);
