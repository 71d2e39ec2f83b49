#pragma once
#include <new>

/// A growable array of T that owns its memory. Not copyable: pass by reference.
template <class T>
class LxBuffer
{
public:
    LxBuffer() = default;
    LxBuffer(const LxBuffer&) = delete;
    LxBuffer& operator=(const LxBuffer&) = delete;
    ~LxBuffer() { Clear(); }

    /// Makes room for n elements. Within the capacity the memory and its
    /// contents stay; beyond it new memory with undefined contents is taken.
    /// Null when n is 0 and nothing is held, or when allocation fails.
    T* Resize(unsigned n)
    {
        if (n <= m_capacity && m_data != nullptr)
        {
            m_size = n;
            return m_data;
        }
        if (n > m_capacity)
        {
            Clear();
            if (n > 0)
            {
                m_data = new (std::nothrow) T[n];
                if (m_data == nullptr)
                    return nullptr;
                m_capacity = n;
                m_size = n;
            }
            return m_data;
        }
        return nullptr;
    }

    void Clear()
    {
        delete[] m_data;
        m_data = nullptr;
        m_capacity = 0;
        m_size = 0;
    }

    T* GetData() const { return m_data; }
    unsigned GetSize() const { return m_size; }
    unsigned GetCapacity() const { return m_capacity; }

private:
    T* m_data = nullptr;
    unsigned m_capacity = 0;
    unsigned m_size = 0;
};
