#include "LxMessages.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/thread.h>

namespace
{
constexpr unsigned kFirstRegisteredMessage = 0xC000;

struct Window
{
    LxMessageTarget* target = nullptr;
    std::thread::id thread;
};

/// One message in the sent lane. A blocking send waits for `done`.
struct SentMessage
{
    LxHWND window = 0;
    std::thread::id thread; // the window's thread, which handles it
    unsigned message = 0;
    LxWPARAM wParam = 0;
    LxLPARAM lParam = 0;
    bool waits = false;
    bool done = false;
    LxLRESULT result = 0;
};

/// Hands what other threads queued for wx's main thread over to wx's event
/// queue. Runs on the main thread, inside whichever wx event loop runs there.
class MainThreadWakeUp : public wxEventLoopSourceHandler
{
public:
    void OnReadWaiting() override;
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}
};

struct Layer
{
    std::mutex mutex; // guards everything below; never held while a handler runs
    std::condition_variable sendDone;
    std::condition_variable sentQueued; // a send or notification joined `sent`
    std::map<LxHWND, Window> windows;
    LxHWND lastHandle = 0;
    LxHWND mainWindow = 0;
    std::deque<std::shared_ptr<SentMessage>> sent;

    // Other threads never call into wx to wake the main thread: waking the
    // active event loop reaches a nested (modal) loop that may be ending on the
    // main thread at that moment. They queue here and signal a descriptor that
    // every wx event loop of the application watches; the main thread then
    // passes the work on to wx itself.
    std::deque<std::function<void()>> posted;
    bool pumpWanted = false;
    int wakeFd = -1;
    wxAppConsole* watchingApp = nullptr;
    MainThreadWakeUp wakeUp;
    // Kept, never deleted: the application that watched a source may be gone
    // with what the source refers to.
    std::vector<wxEventLoopSource*> wakeSources;
};

Layer& TheLayer()
{
    // Never destroyed: workers may still be sending while the process exits.
    static Layer* layer = new Layer;
    return *layer;
}

/// On wx's main thread, makes the event loops of the current wx application
/// watch the wake-up descriptor (wx's loop sources belong to the main
/// thread). Nothing on other threads. Takes the layer's lock.
void WatchWakeUp(Layer& layer)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr || !wxThread::IsMain())
        return;
    std::lock_guard lock(layer.mutex);
    if (layer.watchingApp == app)
        return;
    if (layer.wakeFd < 0)
        layer.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (layer.wakeFd < 0)
        return;
    if (wxEventLoopSource* source = wxEventLoopBase::AddSourceForFD(layer.wakeFd, &layer.wakeUp, wxEVENT_SOURCE_INPUT))
    {
        layer.wakeSources.push_back(source);
        layer.watchingApp = app;
    }
}

/// Queues work for wx's main thread and wakes it; false, and nothing queued,
/// when there is no wx application to run it. A null call only asks for the
/// sent lane to be pumped.
bool QueueForMainThread(Layer& layer, std::function<void()> call)
{
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr)
        return false;
    WatchWakeUp(layer);
    int fd = -1;
    {
        std::lock_guard lock(layer.mutex);
        if (layer.watchingApp == app)
        {
            if (call)
                layer.posted.push_back(std::move(call));
            else
                layer.pumpWanted = true;
            fd = layer.wakeFd;
        }
    }
    if (fd < 0)
    {
        // Only before the main thread has first used the layer (it registers
        // its windows there): nothing watches the descriptor yet.
        if (call)
            app->CallAfter([call = std::move(call)] { call(); });
        else
            app->CallAfter([] { LxPumpSentMessages(); });
        return true;
    }
    const std::uint64_t one = 1;
    // A full counter still wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    return true;
}

void MainThreadWakeUp::OnReadWaiting()
{
    Layer& layer = TheLayer();
    std::deque<std::function<void()>> calls;
    bool pump = false;
    {
        std::lock_guard lock(layer.mutex);
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(layer.wakeFd, &count, sizeof count);
        calls.swap(layer.posted);
        pump = std::exchange(layer.pumpWanted, false);
    }
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (app == nullptr)
        return;
    // On the main thread wx may wake its own loop: no other thread ends it.
    if (pump)
        app->CallAfter([] { LxPumpSentMessages(); });
    for (std::function<void()>& call : calls)
        app->CallAfter([call = std::move(call)] { call(); });
}

/// Releases a waiting sender with `result`. Takes the layer's lock.
void Complete(Layer& layer, SentMessage& sent, LxLRESULT result)
{
    std::lock_guard lock(layer.mutex);
    sent.result = result;
    sent.done = true;
    layer.sendDone.notify_all();
}

/// Lets wx's main thread drain the sent lane from its event loop.
void WakeMainThread()
{
    QueueForMainThread(TheLayer(), nullptr);
}

/// The target of a registered window of the calling thread, or null.
LxMessageTarget* LocalTarget(Layer& layer, LxHWND window, bool& registered)
{
    std::lock_guard lock(layer.mutex);
    const auto it = layer.windows.find(window);
    registered = it != layer.windows.end();
    if (registered && it->second.thread == std::this_thread::get_id())
        return it->second.target;
    return nullptr;
}

/// Queues a send or a notification for another thread's window; null when
/// the window is not registered.
std::shared_ptr<SentMessage> Queue(Layer& layer, LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam,
                                   bool waits)
{
    std::lock_guard lock(layer.mutex);
    const auto it = layer.windows.find(window);
    if (it == layer.windows.end())
        return nullptr;
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->thread = it->second.thread;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->waits = waits;
    layer.sent.push_back(sent);
    layer.sentQueued.notify_all();
    return sent;
}
} // namespace

unsigned LxRegisterWindowMessage(const wchar_t* name)
{
    static std::mutex mutex;
    static std::map<std::wstring, unsigned> ids;
    std::lock_guard lock(mutex);
    const std::wstring key = name != nullptr ? name : L"";
    const auto it = ids.find(key);
    if (it != ids.end())
        return it->second;
    const unsigned id = kFirstRegisteredMessage + static_cast<unsigned>(ids.size());
    ids.emplace(key, id);
    return id;
}

LxHWND LxRegisterWindow(LxMessageTarget* target)
{
    if (target == nullptr)
        return 0;
    Layer& layer = TheLayer();
    WatchWakeUp(layer);
    std::lock_guard lock(layer.mutex);
    const LxHWND handle = ++layer.lastHandle;
    layer.windows[handle] = Window{target, std::this_thread::get_id()};
    return handle;
}

void LxUnregisterWindow(LxHWND window)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    if (layer.windows.erase(window) == 0)
        return;
    if (layer.mainWindow == window)
        layer.mainWindow = 0;
    std::erase_if(layer.sent, [window](const std::shared_ptr<SentMessage>& sent) {
        if (sent->window != window)
            return false;
        sent->result = 0;
        sent->done = true;
        return true;
    });
    layer.sendDone.notify_all();
}

bool LxIsWindow(LxHWND window)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.windows.count(window) != 0;
}

LxLRESULT LxSendMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam)
{
    Layer& layer = TheLayer();
    bool registered = false;
    if (LxMessageTarget* target = LocalTarget(layer, window, registered))
        return target->OnLxMessage(message, wParam, lParam);
    if (!registered)
        return 0;
    const std::shared_ptr<SentMessage> sent = Queue(layer, window, message, wParam, lParam, true);
    if (sent == nullptr)
        return 0;
    WakeMainThread();
    std::unique_lock lock(layer.mutex);
    layer.sendDone.wait(lock, [&sent] { return sent->done; });
    return sent->result;
}

bool LxSendNotifyMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam)
{
    Layer& layer = TheLayer();
    bool registered = false;
    if (LxMessageTarget* target = LocalTarget(layer, window, registered))
    {
        target->OnLxMessage(message, wParam, lParam);
        return true;
    }
    if (!registered || Queue(layer, window, message, wParam, lParam, false) == nullptr)
        return false;
    WakeMainThread();
    return true;
}

bool LxPostMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam)
{
    if (!LxIsWindow(window))
        return false;
    return LxPostToUiThread([window, message, wParam, lParam] {
        Layer& layer = TheLayer();
        bool registered = false;
        if (LxMessageTarget* target = LocalTarget(layer, window, registered))
            target->OnLxMessage(message, wParam, lParam);
    });
}

void LxPumpSentMessages()
{
    Layer& layer = TheLayer();
    WatchWakeUp(layer);
    const std::thread::id self = std::this_thread::get_id();
    for (;;)
    {
        std::shared_ptr<SentMessage> sent;
        LxMessageTarget* target = nullptr;
        {
            std::lock_guard lock(layer.mutex);
            const auto it = std::find_if(layer.sent.begin(), layer.sent.end(),
                                         [self](const std::shared_ptr<SentMessage>& s) { return s->thread == self; });
            if (it == layer.sent.end())
                return;
            sent = *it;
            layer.sent.erase(it);
            // Unregistering drops a window's queued messages, so this finds it.
            const auto window = layer.windows.find(sent->window);
            if (window == layer.windows.end())
            {
                sent->done = true;
                layer.sendDone.notify_all();
                continue;
            }
            target = window->second.target;
        }
        LxLRESULT result = 0;
        try
        {
            result = target->OnLxMessage(sent->message, sent->wParam, sent->lParam);
        }
        catch (...)
        {
            Complete(layer, *sent, 0); // the sender must not wait forever
            throw;
        }
        Complete(layer, *sent, result);
    }
}

namespace
{
/// Whether a message of `sent` is for a window of `thread`. Under the layer's lock.
bool HasSentFor(const Layer& layer, std::thread::id thread)
{
    return std::any_of(layer.sent.begin(), layer.sent.end(),
                       [thread](const std::shared_ptr<SentMessage>& sent) { return sent->thread == thread; });
}
} // namespace

bool LxHasSentMessages()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return HasSentFor(layer, std::this_thread::get_id());
}

bool LxWaitForSentMessages(std::chrono::milliseconds limit)
{
    Layer& layer = TheLayer();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(layer.mutex);
    return layer.sentQueued.wait_for(lock, limit, [&] { return HasSentFor(layer, self); });
}

void LxSetMainWindow(LxHWND window)
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    layer.mainWindow = window;
}

LxHWND LxGetMainWindow()
{
    Layer& layer = TheLayer();
    std::lock_guard lock(layer.mutex);
    return layer.mainWindow;
}

bool LxYieldForUiEvents()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr || loop->IsYielding())
        return false;
    loop->YieldFor(wxEVT_CATEGORY_UI);
    // wx's GTK port takes its idle wake-up away while it yields: the calls the
    // yield held back would wait for the next input event, which may never come.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->WakeUpIdle();
    return true;
}

bool LxPostToUiThread(std::function<void()> call)
{
    if (!call)
        return false;
    return QueueForMainThread(TheLayer(), std::move(call));
}
