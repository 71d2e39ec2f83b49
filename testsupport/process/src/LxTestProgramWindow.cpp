/*
 * Finds a started process's windows on the X display and reads, clicks, types into and rearranges
 * them through Xlib and the XTest extension. _ShownWindows looks at each child of the root, and up
 * to two levels below it, for a viewable window whose _NET_WM_PID is the process's pid. Find keeps
 * the largest of these, together with the root child that holds it, and reading, clicking and
 * window-manager requests act on that choice until the next Find. Each group of requests runs
 * inside Checked, so a window that went away turns a call into false instead of ending the
 * process. Window-manager requests are client messages sent to the root window, as EWMH lays down.
 */
#include "LxTestProgramWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <thread>

namespace
{
/// Set by the error handler: the last request of this client failed.
bool g_failed = false;

int NoteError(Display*, XErrorEvent*)
{
    g_failed = true;
    return 0;
}

/// Runs the requests with X errors noted instead of ending the process; false when one failed.
template <class F>
bool Checked(Display* display, F requests)
{
    // The first sync makes earlier requests report their errors under the old handler, so they are
    // not blamed on this group. The second sync makes the server answer every request of the group
    // before the flag is read.
    XSync(display, False);
    g_failed = false;
    XErrorHandler before = XSetErrorHandler(&NoteError);
    const bool done = requests();
    XSync(display, False);
    XSetErrorHandler(before);
    return done && !g_failed;
}

/// The one 32-bit value of `window`'s `property` of `type`; 0 when it has none.
unsigned long CardinalProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long value = 0;
    // Only the first 32-bit item is asked for. Xlib returns 32-bit data as an array of long, which
    // is why it is read as unsigned long; a property of another type or size leaves the value at
    // 0.
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr)
        XFree(data);
    return value;
}

/// The _NET_WM_PID of the window; 0 when it has none.
pid_t PidOf(Display* display, Window window)
{
    // With only_if_exists True, no atom is created when no client has ever named it. In that case
    // no window can carry the property, and the answer is 0.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    return property == None ? 0 : static_cast<pid_t>(CardinalProperty(display, window, property, XA_CARDINAL));
}

/// The viewable window of the process at `window` or within it, `depth`
/// levels down at most: a window manager puts each top-level window into a
/// frame of its own. 0 when there is none.
Window OwnWindow(Display* display, Window window, pid_t pid, int depth)
{
    XWindowAttributes attributes;
    // A window that is unmapped, or has an unmapped ancestor, is skipped together with everything
    // below it.
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return 0;
    if (PidOf(display, window) == pid)
        return window;
    if (depth == 0)
        return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // XQueryTree lists children from the bottom of the stacking order up, and the search stops at
    // the first match. Given depth 2 at a root child, its grandchildren are still checked.
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0)
        for (unsigned i = 0; i < count && found == 0; ++i)
            found = OwnWindow(display, children[i], pid, depth - 1);
    if (children != nullptr)
        XFree(children);
    return found;
}

/// The window that a WINDOW property of `window` names; 0 when it has none.
Window NamedWindow(Display* display, Window window, Atom property)
{
    return static_cast<Window>(CardinalProperty(display, window, property, XA_WINDOW));
}

/// The colour of a pixel of an image of the default visual (TrueColor).
LxTestRgb ColourOf(XImage* image, int x, int y)
{
    const unsigned long pixel = XGetPixel(image, x, y);
    // Each channel is scaled from the width of its mask to 0..255. With a 16-bit red mask of
    // 0xF800, shift is 11 and bits is 31, so a red value of 31 gives 255 and 16 gives 16 × 255 /
    // 31 = 131.
    const auto channel = [pixel](unsigned long mask) {
        if (mask == 0)
            return static_cast<unsigned char>(0);
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const unsigned long bits = mask >> shift;
        return static_cast<unsigned char>(((pixel & mask) >> shift) * 255u / bits);
    };
    return {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
}
} // namespace

// A null name makes Xlib use DISPLAY. m_display stays null when no server answers, and every call
// then answers false.
LxTestProgramWindow::LxTestProgramWindow(pid_t pid) : m_pid(pid), m_display(XOpenDisplay(nullptr))
{
}

LxTestProgramWindow::~LxTestProgramWindow()
{
    if (m_display == nullptr)
        return;
    if (m_another != 0)
        XDestroyWindow(m_display, m_another);
    XCloseDisplay(m_display);
}

// Yields at most one entry per root child, because OwnWindow stops at its first match. An X error
// partway through still returns the entries gathered before it.
std::vector<LxTestProgramWindow::Shown> LxTestProgramWindow::_ShownWindows()
{
    std::vector<Shown> shown;
    if (m_display == nullptr)
        return shown;
    Checked(m_display, [&] {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            const Window own = OwnWindow(m_display, children[i], m_pid, 2);
            XWindowAttributes attributes;
            if (own != 0 && XGetWindowAttributes(m_display, own, &attributes) != 0)
                shown.push_back(
                    {own, children[i], attributes.width, attributes.height, attributes.override_redirect != 0});
        }
        if (children != nullptr)
            XFree(children);
        return true;
    });
    return shown;
}

int LxTestProgramWindow::CountShown()
{
    return int(_ShownWindows().size());
}

std::vector<LxTestRect> LxTestProgramWindow::OtherWindows()
{
    std::vector<LxTestRect> others;
    for (const Shown& shown : _ShownWindows())
    {
        if (shown.window == m_window)
            continue;
        // The other window's origin is translated into the main window's coordinates. With the
        // main window's content at (100, 50) on the screen and a popup at (300, 200), the
        // rectangle starts at (200, 150). Windows whose translation fails, or all windows when
        // Find has not succeeded, are left out.
        LxTestRect rect{0, 0, shown.width, shown.height};
        Window child = 0;
        if (m_window != 0 &&
            Checked(m_display, [&] {
                return XTranslateCoordinates(m_display, shown.window, m_window, 0, 0, &rect.x, &rect.y, &child) != 0;
            }))
            others.push_back(rect);
    }
    std::sort(others.begin(), others.end(), [](const LxTestRect& a, const LxTestRect& b) {
        return a.width * a.height > b.width * b.height;
    });
    return others;
}

bool LxTestProgramWindow::Find()
{
    Window found = 0;
    Window top = 0;
    int width = 0;
    int height = 0;
    for (const Shown& window : _ShownWindows())
        if (window.width * window.height > width * height)
        {
            found = window.window;
            top = window.top;
            width = window.width;
            height = window.height;
        }
    if (found == 0)
        return false;
    // The frame of a window manager, or the window itself, is a child of the root.
    XWindowAttributes frame;
    // A root child's position is relative to the root, so frame.x and frame.y are screen
    // coordinates; m_width and m_height stay those of the window itself.
    if (!Checked(m_display, [&] { return XGetWindowAttributes(m_display, top, &frame) != 0; }))
        return false;
    if (found != m_window)
    {
        // Covered parts keep what the program drew there.
        XSetWindowAttributes store;
        store.backing_store = Always;
        Checked(m_display, [&] { return XChangeWindowAttributes(m_display, found, CWBackingStore, &store) != 0; });
    }
    m_window = found;
    m_top = top;
    m_width = width;
    m_height = height;
    m_x = frame.x;
    m_y = frame.y;
    return true;
}

bool LxTestProgramWindow::Pixel(int x, int y, LxTestRgb& rgb)
{
    std::vector<LxTestRgb> pixels;
    if (!_Read(x, y, 1, pixels))
        return false;
    rgb = pixels.front();
    return true;
}

bool LxTestProgramWindow::Row(int y, std::vector<LxTestRgb>& row)
{
    return _Read(0, y, m_width, row);
}

bool LxTestProgramWindow::_Read(int x, int y, int width, std::vector<LxTestRgb>& pixels)
{
    // The bounds come from the last Find. If the window has shrunk since, XGetImage fails and the
    // call answers false.
    if (m_display == nullptr || m_window == 0 || width < 1 || x < 0 || y < 0 || x + width > m_width || y >= m_height)
        return false;
    XImage* image = nullptr;
    const bool read = Checked(m_display, [&] {
        image = XGetImage(m_display, m_window, x, y, unsigned(width), 1, AllPlanes, ZPixmap);
        return image != nullptr;
    });
    // An image may exist even though an error was noted; it is destroyed either way, and the
    // pixels are then left empty.
    if (image == nullptr)
        return false;
    pixels.clear();
    if (read)
        for (int i = 0; i < width; ++i)
            pixels.push_back(ColourOf(image, i, 0));
    XDestroyImage(image);
    return read;
}

bool LxTestProgramWindow::Click(int x, int y, unsigned button)
{
    return m_window != 0 && _Click(m_window, m_top, x, y, button);
}

bool LxTestProgramWindow::ClickInPopup(double fx, double fy, unsigned button)
{
    // Takes the first override-redirect window in stacking order, bottom first. For a 120 × 80
    // popup, fx 0.5 and fy 0.25 click at (60, 20), with fractions truncated.
    for (const Shown& window : _ShownWindows())
        if (window.popup)
            return _Click(window.window, window.top, int(window.width * fx), int(window.height * fy), button);
    return false;
}

bool LxTestProgramWindow::ClickTitleBar(unsigned button)
{
    // When m_top equals m_window, the window has no frame and so no title bar to click.
    if (m_display == nullptr || m_window == 0 || m_top == m_window)
        return false;
    // The window's place in its frame: the title bar lies above it.
    int x = 0;
    int y = 0;
    Window child = 0;
    XWindowAttributes frame;
    if (!Checked(m_display, [&] {
            return XTranslateCoordinates(m_display, m_window, m_top, 0, 0, &x, &y, &child) != 0 &&
                   XGetWindowAttributes(m_display, m_top, &frame) != 0;
        }) ||
        y < 2)
        return false;
    // y is the window's offset inside its frame, and the click lands at half that height across
    // the frame's middle. For an 800-wide frame with the window at y 24, that is (400, 12) of the
    // frame.
    return _Click(m_top, m_top, frame.width / 2, y / 2, button);
}

bool LxTestProgramWindow::HasKeyboard()
{
    if (m_display == nullptr || m_window == 0)
        return false;
    bool within = false;
    // When the focus is on the frame above the window, the walk stops at the frame, since its
    // parent is the root, and the answer is false. PointerRoot and None answer false too.
    Checked(m_display, [&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        // Up from the focus window to the root.
        while (focus != 0 && focus != PointerRoot && !within)
        {
            within = focus == m_window;
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(m_display, focus, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree(children);
            focus = parent == root ? 0 : parent;
        }
        return true;
    });
    return within;
}

bool LxTestProgramWindow::Type(const std::vector<std::string>& keys)
{
    if (m_display == nullptr)
        return false;
    for (const std::string& key : keys)
    {
        const KeySym symbol = XStringToKeysym(key.c_str());
        // A key name that is unknown, or not on the current keyboard map, gives keycode 0 and the
        // answer false.
        const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(m_display, symbol) : 0;
        if (code == 0 || !Checked(m_display, [&] {
                return XTestFakeKeyEvent(m_display, code, True, CurrentTime) != 0 &&
                       XTestFakeKeyEvent(m_display, code, False, CurrentTime) != 0;
            }))
            return false;
    }
    return true;
}

bool LxTestProgramWindow::_Click(unsigned long target, unsigned long top, int x, int y, unsigned button)
{
    if (m_display == nullptr)
        return false;
    return Checked(m_display, [&] {
        Window root = DefaultRootWindow(m_display);
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        // (x, y) relative to `target` becomes a screen point. The window is raised and the pointer
        // moved there before anything is clicked.
        if (XTranslateCoordinates(m_display, target, root, x, y, &rootX, &rootY, &child) == 0)
            return false;
        XRaiseWindow(m_display, top);
        if (XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime) == 0)
            return false;
        // Makes the server finish moving the pointer before it is asked which root child lies
        // under it.
        XSync(m_display, False);
        // Windows of other programs on the same display may lie over this one.
        Window under = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned buttons = 0;
        // The child that XQueryPointer reports is the root's child under the pointer; when it is
        // not `top`, another window covers the point and no button is pressed.
        if (XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &under, &rootX, &rootY, &windowX, &windowY,
                          &buttons) == 0 ||
            under != top)
            return false;
        return XTestFakeButtonEvent(m_display, button, True, CurrentTime) != 0 &&
               XTestFakeButtonEvent(m_display, button, False, CurrentTime) != 0;
    });
}

bool LxTestProgramWindow::Maximise()
{
    return _SetMaximised(true);
}

bool LxTestProgramWindow::Restore()
{
    return _SetMaximised(false);
}

bool LxTestProgramWindow::_SetMaximised(bool maximised)
{
    if (m_display == nullptr || m_window == 0)
        return false;
    constexpr long kRemove = 0;
    constexpr long kAdd = 1;
    constexpr long kByTheUser = 2;
    // The vertical and horizontal maximised states change together in one message. The last item
    // marks the request as coming from the user, as a pager does.
    return _AskWindowManager(m_window, "_NET_WM_STATE",
                             {maximised ? kAdd : kRemove,
                              long(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                              long(XInternAtom(m_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)), kByTheUser});
}

bool LxTestProgramWindow::_AskWindowManager(unsigned long window, const char* request,
                                            const std::array<long, 4>& data)
{
    // The message names `window` but goes to the root with the substructure masks, where the
    // window manager listens. True only means it was sent, not that the manager acted on it.
    return Checked(m_display, [&] {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, request, False);
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        return XSendEvent(m_display, DefaultRootWindow(m_display), False,
                          SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
    });
}

bool LxTestProgramWindow::Minimise()
{
    if (m_display == nullptr || m_window == 0)
        return false;
    // XIconifyWindow sends the window manager the ICCCM request to change the window's state to
    // iconic.
    return Checked(m_display,
                   [&] { return XIconifyWindow(m_display, m_window, DefaultScreen(m_display)) != 0; });
}

bool LxTestProgramWindow::ShowAnotherWindow()
{
    if (m_display == nullptr)
        return false;
    // The window is made once and reused, 200 × 150 at the screen's lower right. It carries no
    // _NET_WM_PID, so _ShownWindows never counts it as one of the process's windows.
    if (m_another == 0 && !Checked(m_display, [&] {
            const int screen = DefaultScreen(m_display);
            m_another = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display),
                                            DisplayWidth(m_display, screen) - 200,
                                            DisplayHeight(m_display, screen) - 150, 200, 150, 0, 0,
                                            WhitePixel(m_display, screen));
            return m_another != 0 && XMapRaised(m_display, m_another) != 0;
        }))
        return false;
    constexpr long kByTheUser = 2;
    return _AskWindowManager(m_another, "_NET_ACTIVE_WINDOW", {kByTheUser, CurrentTime, 0, 0});
}

bool LxTestProgramWindow::MoveResize(int x, int y, int width, int height)
{
    // Sizes below 1 are rejected before the request is sent. Without a window manager, (x, y) is
    // relative to the window's parent.
    if (m_display == nullptr || m_window == 0 || width < 1 || height < 1)
        return false;
    // A window manager takes the request over and places its frame at (x, y).
    return Checked(m_display, [&] {
        return XMoveResizeWindow(m_display, m_window, x, y, unsigned(width), unsigned(height)) != 0;
    });
}

bool LxTestWaitForWindowManager(std::chrono::milliseconds timeout)
{
    // Opens its own connection and closes it before returning; false when there is no display.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool runs = false;
    while (true)
    {
        // A window manager that ended leaves the root's property naming a window that is gone.
        Checked(display, [&] {
            const Window named = NamedWindow(display, DefaultRootWindow(display), check);
            // When the named window is gone, reading its property raises an error that Checked
            // absorbs, NamedWindow gives 0, and `runs` stays false.
            runs = named != 0 && NamedWindow(display, named, check) == named;
            return runs;
        });
        if (runs || std::chrono::steady_clock::now() >= end)
            break;
        // Looks again every 10 ms until the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return runs;
}
