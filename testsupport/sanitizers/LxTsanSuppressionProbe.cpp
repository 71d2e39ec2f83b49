// Run by the ThreadSanitizer build against the project's suppressions, and
// passes only when ThreadSanitizer reports its race: one plain global
// written by a thread and by a GObject closure on the main thread, as a
// window's paint, size or mouse handler (which GTK runs inside GObject's
// signal dispatch) and a render or worker thread would. A suppression that
// names a library such a handler runs inside would hide it.
#include <thread>

#include <glib-object.h>

namespace
{
int g_shared = 0;

void WriteInClosure()
{
    g_shared = 2;
}
} // namespace

int main()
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
