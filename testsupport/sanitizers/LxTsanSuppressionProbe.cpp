// Run by the ThreadSanitizer build against the project's suppressions, and
// passes only when ThreadSanitizer reports the fault its arguments name:
//   race                  one plain global written by a thread and by a
//                         GObject closure that g_closure_invoke calls on the
//                         main thread;
//   lock-order <caller>   two mutexes taken in the order opposite to a
//                         worker's;
//   bad-unlock <caller>   a mutex unlocked that a worker holds;
// where <caller> is "signal", a "size-allocate" handler connected with
// g_signal_connect_after to a GTK window, which GObject's marshaller calls as
// GTK lays the window out (as it calls the ribbon's), or "gdk", a callback
// that GDK calls from its own idle dispatch. The last two need a display. A
// suppression that names the library that calls such a handler hides the
// fault, and the probe fails.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <glib-object.h>
#include <gtk/gtk.h>
#include <pthread.h>

namespace
{
/// The handler did not run on time: no window, or no layout of it.
constexpr guint kHandlerSeconds = 60;

int g_shared = 0;

void WriteInClosure()
{
    g_shared = 2;
}

int Race()
{
    std::thread other([] { g_shared = 1; });
    GClosure* closure = g_cclosure_new(G_CALLBACK(+[](gpointer) { WriteInClosure(); }), nullptr, nullptr);
    g_closure_set_marshal(closure, g_cclosure_marshal_VOID__VOID);
    GValue instance = G_VALUE_INIT;
    g_value_init(&instance, G_TYPE_POINTER);
    g_closure_invoke(closure, nullptr, 1, &instance, nullptr);
    g_value_unset(&instance);
    g_closure_unref(closure);
    other.join();
    return g_shared == 0 ? 1 : 0;
}

enum class Fault
{
    LockOrder,
    BadUnlock,
};

std::mutex g_first;
std::mutex g_second;
pthread_mutex_t g_held = PTHREAD_MUTEX_INITIALIZER;
bool g_handled = false;

/// What a worker did before: took the two mutexes in their order, or locked
/// the one it keeps.
void PrepareFault(Fault fault)
{
    if (fault == Fault::LockOrder)
        std::thread([] {
            std::lock_guard first(g_first);
            std::lock_guard second(g_second);
        }).join();
    else
        std::thread([] { pthread_mutex_lock(&g_held); }).join();
}

/// Once, on the main thread: the second mutex, then the first; or the
/// worker's mutex unlocked.
void CommitFault(Fault fault)
{
    if (g_handled)
        return;
    g_handled = true;
    if (fault == Fault::LockOrder)
    {
        std::lock_guard second(g_second);
        std::lock_guard first(g_first);
    }
    else
    {
        pthread_mutex_unlock(&g_held);
    }
}

void OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer fault)
{
    CommitFault(*static_cast<const Fault*>(fault));
}

gboolean OnGdkIdle(gpointer fault)
{
    CommitFault(*static_cast<const Fault*>(fault));
    return G_SOURCE_REMOVE;
}

/// Runs the main loop until the fault was committed or the time is up.
bool WaitForHandler()
{
    bool late = false;
    const guint timer = g_timeout_add_seconds(kHandlerSeconds, [](gpointer late) {
        *static_cast<bool*>(late) = true;
        return gboolean(G_SOURCE_REMOVE);
    }, &late);
    while (!g_handled && !late)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(timer);
    return g_handled;
}

int InGtkCallback(Fault fault, const char* caller, int argc, char** argv)
{
    const bool signal = std::strcmp(caller, "signal") == 0;
    if (!signal && std::strcmp(caller, "gdk") != 0)
    {
        std::fprintf(stderr, "unknown caller %s\n", caller);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv))
    {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    PrepareFault(fault);
    GtkWidget* window = nullptr;
    if (signal)
    {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
        g_signal_connect_after(window, "size-allocate", G_CALLBACK(OnSizeAllocate), &fault);
        gtk_widget_show(window);
    }
    else
    {
        gdk_threads_add_idle(OnGdkIdle, &fault);
    }
    const bool ran = WaitForHandler();
    if (window != nullptr)
        gtk_widget_destroy(window);
    std::fprintf(stderr, ran ? "the handler ran and nothing was reported\n" : "the handler never ran\n");
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "race";
    const char* caller = argc > 2 ? argv[2] : "";
    if (std::strcmp(mode, "race") == 0)
        return Race();
    if (std::strcmp(mode, "lock-order") == 0)
        return InGtkCallback(Fault::LockOrder, caller, argc, argv);
    if (std::strcmp(mode, "bad-unlock") == 0)
        return InGtkCallback(Fault::BadUnlock, caller, argc, argv);
    std::fprintf(stderr, "usage: %s race | lock-order signal|gdk | bad-unlock signal|gdk\n", argv[0]);
    return 2;
}
