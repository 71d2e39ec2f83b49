#pragma once
#include <new>

/// A rendered look-up table: `keys count` keys of type K and, per channel, as many
/// values of type V. Owns its arrays; not copyable (the arrays have one owner).
/// Not thread-safe.
template <class K, class V>
class LxLUTRendered
{
public:
    /// Nothing is allocated yet.
    LxLUTRendered(unsigned keysCount, unsigned channelsCount)
        : m_keysCount(keysCount), m_channelsCount(channelsCount)
    {
    }
    LxLUTRendered(const LxLUTRendered&) = delete;
    LxLUTRendered& operator=(const LxLUTRendered&) = delete;
    ~LxLUTRendered() { Free(); }

    /// Takes the keys and one zeroed values array per channel; on any failure releases
    /// what was taken. Answers whether the table is allocated.
    bool Allocate()
    {
        Free();
        m_keys = new (std::nothrow) K[m_keysCount]();
        m_channels = m_keys ? new (std::nothrow) V*[m_channelsCount]() : nullptr;
        bool complete = m_channels != nullptr;
        for (unsigned c = 0; complete && c < m_channelsCount; ++c)
        {
            m_channels[c] = new (std::nothrow) V[m_keysCount]();
            complete = m_channels[c] != nullptr;
        }
        if (!complete)
        {
            _Release();
            return false;
        }
        m_allocated = true;
        return true;
    }

    /// Releases every array.
    void Free()
    {
        if (m_keys)
            _Release();
    }

    /// True at once when n is the current count; else reallocates for n keys.
    bool SetKeysCount(unsigned n)
    {
        if (n == m_keysCount)
            return true;
        Free();
        m_keysCount = n;
        return Allocate();
    }

    void SetKeyValue(unsigned i, K key)
    {
        if (m_keys && i < m_keysCount)
            m_keys[i] = key;
    }

    void SetChannelValue(unsigned i, unsigned channel, V value)
    {
        if (m_channels && channel < m_channelsCount && m_channels[channel] && i < m_keysCount)
            m_channels[channel][i] = value;
    }

    bool IsAllocated() const { return m_allocated; }
    unsigned GetKeysCount() const { return m_keysCount; }
    unsigned GetChannelsCount() const { return m_channelsCount; }
    /// Null before allocation.
    const K* GetKeys() const { return m_keys; }
    /// Null before allocation and when `channel` is not below the channels count.
    const V* GetChannelValues(unsigned channel) const
    {
        return m_channels && channel < m_channelsCount ? m_channels[channel] : nullptr;
    }

private:
    void _Release()
    {
        if (m_channels)
            for (unsigned c = 0; c < m_channelsCount; ++c)
                delete[] m_channels[c];
        delete[] m_channels;
        delete[] m_keys;
        m_channels = nullptr;
        m_keys = nullptr;
        m_allocated = false;
    }

    bool m_allocated = false;
    K* m_keys = nullptr;
    V** m_channels = nullptr;
    unsigned m_keysCount;
    unsigned m_channelsCount;
};
