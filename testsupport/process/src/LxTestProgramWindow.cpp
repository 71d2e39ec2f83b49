#include "LxTestProgramWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    XSync(display, False);
    g_failed = false;
    XErrorHandler before = XSetErrorHandler(&NoteError);
    const bool done = requests();
    XSync(display, False);
    XSetErrorHandler(before);
    return done && !g_failed;
}

/// The _NET_WM_PID of the window; 0 when it has none.
pid_t PidOf(Display* display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32 && count == 1)
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr)
        XFree(data);
    return pid;
}

/// The colour of a pixel of an image of the default visual (TrueColor).
LxTestRgb ColourOf(XImage* image, int x, int y)
{
    const unsigned long pixel = XGetPixel(image, x, y);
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

LxTestProgramWindow::LxTestProgramWindow(pid_t pid) : m_pid(pid), m_display(XOpenDisplay(nullptr))
{
}

LxTestProgramWindow::~LxTestProgramWindow()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

bool LxTestProgramWindow::Find()
{
    if (m_display == nullptr)
        return false;
    Window found = 0;
    int width = 0;
    int height = 0;
    Checked(m_display, [&] {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
            return false;
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || PidOf(m_display, children[i]) != m_pid)
                continue;
            if (attributes.width * attributes.height > width * height)
            {
                found = children[i];
                width = attributes.width;
                height = attributes.height;
            }
        }
        if (children != nullptr)
            XFree(children);
        return true;
    });
    if (found == 0)
        return false;
    if (found != m_window)
    {
        // Covered parts keep what the program drew there.
        XSetWindowAttributes store;
        store.backing_store = Always;
        Checked(m_display, [&] { return XChangeWindowAttributes(m_display, found, CWBackingStore, &store) != 0; });
    }
    m_window = found;
    m_width = width;
    m_height = height;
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
    if (m_display == nullptr || m_window == 0 || width < 1 || x < 0 || y < 0 || x + width > m_width || y >= m_height)
        return false;
    XImage* image = nullptr;
    const bool read = Checked(m_display, [&] {
        image = XGetImage(m_display, m_window, x, y, unsigned(width), 1, AllPlanes, ZPixmap);
        return image != nullptr;
    });
    if (image == nullptr)
        return false;
    pixels.clear();
    if (read)
        for (int i = 0; i < width; ++i)
            pixels.push_back(ColourOf(image, i, 0));
    XDestroyImage(image);
    return read;
}
