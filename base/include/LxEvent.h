#pragma once
#include <cstdint>

#include "LxWorkingThread.h"

/// The payload of an event: the event owns it and deletes it at its end.
class LxEvObj
{
public:
    virtual ~LxEvObj() = default;
};

/// A scoped begin/end notification of one operation: constructing it sends
/// "begin" to every receiver, destroying it sends "end". Events nest per
/// thread; the parent is the event that was current on the same thread. Lives
/// on the stack of the code that raises it, on any thread; receivers get it
/// on the UI thread and must not keep the pointer after their callback.
/// Not copyable: it owns its payload.
class LxEvent
{
public:
    enum Type
    {
        EV_OPEN_SERIES = 1,
        EV_OPEN_FILES = 2,
        EV_OPEN_DIRECTORY = 3,
        EV_LOAD_PROJECT = 4,
        EV_CLOSE_PROJECT = 5,
        EV_ACTIVE_PANE_CHANGED = 6,
        EV_VIEW_CHANGED = 7,
        EV_ANNOTATION_ADDED = 8,
        EV_ANNOTATION_MODIFIED = 9,
        EV_ANNOTATION_DELETED = 10,
        EV_ANNOTATIONS_CLEARED = 11,
        EV_ALL_ANNOTATIONS_CLEARED = 12,
        EV_SERIES_ADDED = 13,
        EV_DIRECTORY_SCAN = 14,
    };

    /// Becomes the calling thread's current event and, unless quiet, sends
    /// "begin" (from a worker: waits until the UI thread has handled it).
    /// Takes ownership of the payload.
    LxEvent(Type type, LxEvObj* payload, std::uintptr_t param, bool quiet);
    /// Sends "end" unless quiet, gives the thread its parent event back and
    /// deletes the payload.
    ~LxEvent();
    LxEvent(const LxEvent&) = delete;
    LxEvent& operator=(const LxEvent&) = delete;

    void Begin();
    void End();

    Type GetType() const { return m_type; }
    LxEvObj* GetObj() const { return m_payload; }
    /// The new payload is owned; the old one is neither deleted nor owned any more.
    void SetObj(LxEvObj* payload) { m_payload = payload; }
    std::uintptr_t GetParam() const { return m_param; }
    void SetParam(std::uintptr_t param) { m_param = param; }
    LxThreadId GetThreadId() const { return m_threadId; }
    void SetThreadId(LxThreadId threadId) { m_threadId = threadId; }
    const LxEvent* GetParent() const { return m_parent; }

    /// The nearest enclosing event of that type (the event itself is not
    /// examined), or null.
    const LxEvent* FindParent(Type type) const;
    bool HasParent(Type type) const { return FindParent(type) != nullptr; }

    /// A flag that receivers may set and the raiser may test.
    void SetReturnFlag() { m_returnFlag = true; }
    bool IsReturnFlag() const { return m_returnFlag; }

protected:
    void SetParent(const LxEvent* parent) { m_parent = parent; }

private:
    friend class LxEventSender;

    Type m_type;
    LxEvObj* m_payload; // owned
    const LxEvent* m_parent = nullptr;
    bool m_quiet;
    bool m_returnFlag = false;
    LxThreadId m_threadId;
    std::uintptr_t m_param;
};
