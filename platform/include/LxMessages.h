#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

/// Message parameters and results are pointer-sized: they carry pointers.
using LxWPARAM = std::uintptr_t;
using LxLPARAM = std::uintptr_t;
using LxLRESULT = std::intptr_t;

/// A window as the message layer knows it; 0 is no window. Handles are never
/// reused, so a stale handle never reaches a newer window.
using LxHWND = std::uintptr_t;

/// The id of a message name: the same name always gives the same id (0xC000
/// and up, apart from every fixed message id). Any thread; usable while
/// libraries are being loaded.
unsigned LxRegisterWindowMessage(const wchar_t* name);

/// What a registered window does with a message. Called only on the thread
/// that registered the window (its thread).
class LxMessageTarget
{
public:
    virtual LxLRESULT OnLxMessage(unsigned message, LxWPARAM wParam, LxLPARAM lParam) = 0;

protected:
    ~LxMessageTarget() = default;
};

/// Registers a target; the calling thread becomes the window's thread. The
/// target must stay alive until LxUnregisterWindow. Sent messages from other
/// threads are handled when that thread calls LxPumpSentMessages, which the wx
/// event loop does by itself on wx's main thread.
LxHWND LxRegisterWindow(LxMessageTarget* target);
/// Forgets the window: later messages to it return 0 at once, sends waiting
/// for it are released with 0, and notifications and posts still queued for
/// it are dropped. When it was the main window there is no main window any
/// more. Unknown handles are ignored. The window's thread.
void LxUnregisterWindow(LxHWND window);
/// Whether the handle names a registered window. Any thread.
bool LxIsWindow(LxHWND window);

/// Runs the window's handler and returns its result: directly on the window's
/// thread; from any other thread through the sent lane, waiting until the
/// window's thread has handled it. 0 at once for a window that is not (or no
/// longer) registered, and 0 when the window goes while the send waits.
LxLRESULT LxSendMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam);
/// Like LxSendMessage, but a caller on another thread does not wait. Sends and
/// notifications share one queue, so those of one thread are handled in the
/// order they were made. False for a window that is not registered.
bool LxSendNotifyMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam);
/// Queues the message to the wx application's event queue and returns. It is
/// handled by the event loop of wx's main thread, never by
/// LxPumpSentMessages; it is dropped when the window is gone by then. False
/// for a window that is not registered or when there is no wx application.
bool LxPostMessage(LxHWND window, unsigned message, LxWPARAM wParam, LxLPARAM lParam);

/// Handles every sent message and notification waiting for a window of the
/// calling thread, in the order they were made; returns at once on a thread
/// without windows. Every wait of the UI thread calls it on each turn (a
/// worker blocked in a send would otherwise never end). Handlers may pump
/// again.
void LxPumpSentMessages();
/// Whether a send or notification from another thread waits for a window of
/// the calling thread (what LxPumpSentMessages would handle now), as
/// GetQueueStatus(QS_SENDMESSAGE) tells on Windows. Any thread.
bool LxHasSentMessages();
/// Waits until such a send or notification waits, or `limit` has passed;
/// whether one waits. Handles nothing itself. Any thread.
bool LxWaitForSentMessages(std::chrono::milliseconds limit);

/// The application's main window, to which workers send their begin/end
/// events; 0 when there is none. Any thread.
void LxSetMainWindow(LxHWND window);
LxHWND LxGetMainWindow();

/// Lets the active event loop handle the windows' pending UI events
/// (painting, sizing) and nothing else: input and posted calls wait until the
/// loop runs again, and then run without further input. False, and nothing
/// done, without an active loop or inside a yield. The UI thread.
bool LxYieldForUiEvents();

/// Queues a call to wx's main thread through the application's event queue
/// (the posted lane, not pumped by waits). False, and nothing queued, when
/// there is no wx application. Any thread. Other threads never wake a wx
/// event loop themselves (a nested one may be ending on the main thread):
/// once the main thread has used the layer, they signal a descriptor that
/// all of its loops watch, and the main thread queues the work for wx.
bool LxPostToUiThread(std::function<void()> call);
