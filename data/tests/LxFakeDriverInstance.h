#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "LxDriverInstance.h"
#include "LxImageProperties.h"
#include "LxMetadataDoc.h"

/// A driver instance over a made-up image: element (x, y) of channel c of slice
/// (z, t) holds Value(x, y, z, t, c), laid out as the properties say. Slices can
/// be made to fail, to throw, or to wait at a gate; reads are counted per slice.
class LxFakeDriverInstance : public LxDriverInstance
{
public:
    static boost::intrusive_ptr<LxFakeDriverInstance> Create(LxTuple4D<int> extent, LxTypesEnum type,
                                                            int channels = 1,
                                                            LxChannelFormatEnum layout = LxPlanarChannels)
    {
        boost::intrusive_ptr<LxFakeDriverInstance> instance(new LxFakeDriverInstance);
        LxImageProperties& p = instance->m_properties;
        p.GetFormat().SetDataType(type);
        p.GetFormat().SetChannelFormat(layout);
        p.GetFormat().SetChannelCount(channels);
        p.SetDimensionPX(extent);
        p.SetResolutionMM(LxTuple4D<double>(1, 1, 1, 1));
        p.SetOrientation(LxImageOrientation(LxTuple4D<double>(1, 0, 0, 0), LxTuple4D<double>(0, 1, 0, 0)));
        return instance;
    }

    /// 1000·(z + 1) + 100·t + 10·y + x + 7·c, kept within the element type.
    static long Value(int x, int y, int z, int t, int c)
    {
        return 1000L * (z + 1) + 100L * t + 10L * y + x + 7L * c;
    }

    LxImageProperties& Properties() { return m_properties; }
    std::size_t SliceBytes() const
    {
        const auto& e = m_properties.GetDimensionPX();
        return std::size_t(e.x) * e.y * m_properties.GetFormat().GetChannelCount() *
               m_properties.GetFormat().GetVoxelSize();
    }
    /// Slice (z, t) as ReadSlice writes it.
    std::vector<unsigned char> Expected(int z, int t) const
    {
        std::vector<unsigned char> out(SliceBytes());
        Fill(z, t, out.data());
        return out;
    }
    /// Reads of slice (z, t) so far.
    int ReadCount(int z, int t) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_reads.find({z, t});
        return found == m_reads.end() ? 0 : found->second;
    }

    /// ReadSlice of these slices answers false.
    std::set<std::pair<int, int>> failing;
    /// ReadSlice of these slices throws.
    std::set<std::pair<int, int>> throwing;
    /// GetSliceDataPtr answers the slice for these.
    std::set<std::pair<int, int>> inMemory;
    /// Called at the start of every ReadSlice, on the reading thread.
    std::function<void(int z, int t)> onRead;

    /// ReadSlice of (z, t) waits until ReleaseSlice.
    void HoldSlice(int z, int t)
    {
        std::lock_guard lock(m_mutex);
        m_gates.insert({z, t});
    }
    void ReleaseSlice(int z, int t)
    {
        {
            std::lock_guard lock(m_mutex);
            m_gates.erase({z, t});
        }
        m_gateChanged.notify_all();
    }
    /// Opens every gate, so that a failed test does not leave a reader waiting.
    void ReleaseAll()
    {
        {
            std::lock_guard lock(m_mutex);
            m_gates.clear();
        }
        m_gateChanged.notify_all();
    }
    /// Waits until a ReadSlice of (z, t) has started; false after 20 s.
    bool WaitForRead(int z, int t)
    {
        std::unique_lock lock(m_mutex);
        return m_readChanged.wait_for(lock, std::chrono::seconds(20), [&] { return m_started.count({z, t}) > 0; });
    }

    // LxDriverInstance
    unsigned char* GetSliceDataPtr(int z, int t) override
    {
        std::lock_guard lock(m_mutex);
        if (inMemory.count({z, t}) == 0)
            return nullptr;
        std::vector<unsigned char>& slice = m_memory[{z, t}];
        slice = Expected(z, t);
        return slice.data();
    }
    bool ReadSlice(int z, int t, void* buffer, int size) override
    {
        if (onRead)
            onRead(z, t);
        {
            std::unique_lock lock(m_mutex);
            ++m_reads[{z, t}];
            m_started.insert({z, t});
            m_readChanged.notify_all();
            m_gateChanged.wait(lock, [&] { return m_gates.count({z, t}) == 0; });
        }
        if (throwing.count({z, t}))
            throw std::runtime_error("mapped page lost");
        if (failing.count({z, t}) || size < int(SliceBytes()))
            return false;
        Fill(z, t, static_cast<unsigned char*>(buffer));
        return true;
    }
    bool GetImageItemOrigin(int, LxTuple4D<double>&) const override { return false; }
    bool GetImageItemOriginPX(int, LxTuple4D<int>&) const override { return false; }
    int GetImageItemIndex(int, int) const override { return -1; }
    bool IsVolume() const override { return true; }
    bool Is3D() const override { return true; }
    const LxImageProperties* GetProperties() override { return &m_properties; }
    int GetImageItemCount() const override { return 0; }
    int GetCapabilities() override { return 0; }
    bool ReadPlaneToBuf(EOrientation, LxTuple4D<int>, void*, ILxOperationCanceller*, ILxProgress*) override
    {
        return false;
    }
    void* GetMetaContainer(MetaContainerTypes, LxTuple4D<int>) override { return nullptr; }
    boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int, int) override
    {
        ++metadataCalls;
        return nullptr;
    }
    wxString GetSliceURI(int, int) const override { return sliceUri; }
    wxString GetCompressionDescription() const override { return L"None"; }

    std::atomic<int> metadataCalls{0};
    /// The file every slice is said to come from.
    wxString sliceUri;

protected:
    bool IsFileOpened() const override { return true; }
    const wxString& GetImageHash() const override { return m_hash; }

private:
    LxFakeDriverInstance() = default;

    void Fill(int z, int t, unsigned char* out) const
    {
        const auto& e = m_properties.GetDimensionPX();
        const LxImageFormat& f = m_properties.GetFormat();
        const int channels = f.GetChannelCount();
        const unsigned size = f.GetVoxelSize();
        const bool planar = f.GetChannelFormat() != LxInterleavedChannels;
        for (int c = 0; c < channels; ++c)
            for (int y = 0; y < e.y; ++y)
                for (int x = 0; x < e.x; ++x)
                {
                    const std::size_t element = planar ? std::size_t(c) * e.x * e.y + std::size_t(y) * e.x + x
                                                       : (std::size_t(y) * e.x + x) * channels + c;
                    const long v = Value(x, y, z, t, c);
                    if (size == 1)
                        out[element] = static_cast<unsigned char>(v & 0xFF);
                    else
                    {
                        const auto w = static_cast<std::uint16_t>(v & 0xFFFF);
                        std::memcpy(out + element * 2, &w, 2);
                    }
                }
    }

    LxImageProperties m_properties;
    wxString m_hash = L"fake";
    mutable std::mutex m_mutex;
    std::condition_variable m_gateChanged;
    std::condition_variable m_readChanged;
    std::set<std::pair<int, int>> m_gates;
    std::set<std::pair<int, int>> m_started;
    std::map<std::pair<int, int>, int> m_reads;
    std::map<std::pair<int, int>, std::vector<unsigned char>> m_memory;
};
