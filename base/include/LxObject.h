#pragma once
#include <atomic>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

/// Base of every shared model object: an intrusive reference count, changed
/// atomically, so objects may be shared between threads. A new object's
/// count is 0; the last UnRegister deletes it. Objects travel as
/// boost::intrusive_ptr.
class LxObject
{
public:
    /// The same as UnRegister.
    virtual void Delete() { UnRegister(); }
    virtual void Register() const { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
    /// Deletes the object when the count drops below 1.
    virtual void UnRegister() const
    {
        if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1)
            delete this;
    }
    virtual int GetReferenceCount() const { return m_referenceCount.load(std::memory_order_acquire); }
    /// Stores the count; deletes the object when it is below 1.
    virtual void SetReferenceCount(int count)
    {
        m_referenceCount.store(count, std::memory_order_release);
        if (count < 1)
            delete this;
    }

protected:
    LxObject() = default;
    // A copy is a new object: it starts unreferenced, and assignment keeps the
    // target's own count (copying counts would free objects still in use).
    LxObject(const LxObject&) : m_referenceCount(0) {}
    LxObject& operator=(const LxObject&) { return *this; }
    virtual ~LxObject() = default;

private:
    mutable std::atomic<int> m_referenceCount{0};
};

inline void intrusive_ptr_add_ref(const LxObject* object) { object->Register(); }
inline void intrusive_ptr_release(const LxObject* object) { object->UnRegister(); }

using LxObjectPtr = boost::intrusive_ptr<LxObject>;

/// Declares New, CreateAnother and GetNameOfClass for a class created by kind.
#define LX_DECLARE_OBJECT(ClassName)                                                                  \
public:                                                                                               \
    static boost::intrusive_ptr<ClassName> New() { return boost::intrusive_ptr<ClassName>(new ClassName); } \
    virtual boost::intrusive_ptr<LxObject> CreateAnother() const { return ClassName::New(); }        \
    virtual const wchar_t* GetNameOfClass() const { return L## #ClassName; }
