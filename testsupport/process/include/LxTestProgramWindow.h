#pragma once
#include <array>
#include <vector>

#include <sys/types.h>

/// One pixel as the X server holds it: red, green, blue.
using LxTestRgb = std::array<unsigned char, 3>;

/// The main window of a program started as a process (LxTestProgram), read
/// pixel by pixel from the X display named by DISPLAY, as the user sees it.
/// The window is the process's largest mapped top-level window; once found
/// it keeps its contents in a backing store, so windows of other programs
/// that cover it meanwhile change nothing read. X errors (a window that went
/// away) only make the calls answer false. One thread uses it.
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

    /// The pixel at (x, y) of the window; false when it cannot be read.
    bool Pixel(int x, int y, LxTestRgb& rgb);
    /// Row y of the window, left to right; false when it cannot be read.
    bool Row(int y, std::vector<LxTestRgb>& row);

private:
    bool _Read(int x, int y, int width, std::vector<LxTestRgb>& pixels);

    pid_t m_pid;
    struct _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    int m_width = 0;
    int m_height = 0;
};
