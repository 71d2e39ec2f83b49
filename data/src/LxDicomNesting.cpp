#include "LxDicomNesting.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include "DcmtkIncludes.h"

namespace
{
constexpr Uint32 kUndefinedLength = 0xFFFFFFFFu;
constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();
constexpr Uint16 kItemGroup = 0xFFFE;
constexpr Uint16 kItem = 0xE000;
constexpr Uint16 kItemEnd = 0xE00D;
constexpr Uint16 kSequenceEnd = 0xE0DD;
constexpr Uint16 kMetaGroup = 0x0002;
constexpr size_t kPreambleLength = 128;
// Longer than any UID: a transfer syntax value beyond it is not one.
constexpr Uint32 kMaxUidLength = 64;

struct Encoding
{
    bool explicitVR = true;
    bool bigEndian = false;
};

// Meta header, and the inside of a sequence of unknown VR: Implicit VR Little Endian.
constexpr Encoding kMetaEncoding{true, false};
constexpr Encoding kUnknownVREncoding{false, false};

// One open level of the walk: the data set, an item (holding elements) or a
// sequence (holding items).
struct Level
{
    std::uint64_t end = kNoEnd; // stream position after its value; kNoEnd for undefined length
    bool sequence = false;
    bool fragments = false; // a pixel sequence: its items are raw bytes
    Encoding encoding;
};

class Reader
{
public:
    explicit Reader(DcmInputStream& stream) : m_stream(stream) {}

    bool Read(void* target, size_t length)
    {
        auto* bytes = static_cast<char*>(target);
        while (length > 0)
        {
            const offile_off_t read = m_stream.read(bytes, offile_off_t(length));
            if (read <= 0)
                return false;
            bytes += read;
            length -= size_t(read);
        }
        return true;
    }
    bool Skip(std::uint64_t length)
    {
        while (length > 0)
        {
            const offile_off_t skipped = m_stream.skip(offile_off_t(length));
            if (skipped <= 0)
                return false;
            length -= std::uint64_t(skipped);
        }
        return true;
    }
    bool Read16(const Encoding& encoding, Uint16& value)
    {
        Uint8 b[2];
        if (!Read(b, sizeof b))
            return false;
        value = encoding.bigEndian ? Uint16(b[0] << 8 | b[1]) : Uint16(b[1] << 8 | b[0]);
        return true;
    }
    bool Read32(const Encoding& encoding, Uint32& value)
    {
        Uint8 b[4];
        if (!Read(b, sizeof b))
            return false;
        value = encoding.bigEndian ? Uint32(b[0]) << 24 | Uint32(b[1]) << 16 | Uint32(b[2]) << 8 | b[3]
                                   : Uint32(b[3]) << 24 | Uint32(b[2]) << 16 | Uint32(b[1]) << 8 | b[0];
        return true;
    }
    std::uint64_t Tell() const { return std::uint64_t(m_stream.tell()); }
    void Mark() { m_stream.mark(); }
    void PutBack() { m_stream.putback(); }
    bool Inflate() { return m_stream.installCompressionFilter(ESC_zlib).good(); }

private:
    DcmInputStream& m_stream;
};

DcmEVR DictionaryVR(Uint16 group, Uint16 element)
{
    return DcmTag(group, element).getEVR();
}

// Walks elements, items and sequences from the stream's position to its end
// (or, for the meta header, to the first element of another group).
class Walk
{
public:
    Walk(Reader& in, Encoding encoding, int limit, bool metaOnly)
        : m_in(in), m_limit(limit), m_metaOnly(metaOnly), m_levels{Level{kNoEnd, false, false, encoding}}
    {
    }

    /// Walks on until the end, damage, or a depth above the limit.
    void Run()
    {
        while (m_deepest <= m_limit && Step())
        {
        }
    }
    int Deepest() const { return m_deepest; }
    /// The value of the meta header's Transfer Syntax UID; empty when there is none.
    const std::string& TransferSyntax() const { return m_syntax; }

private:
    bool Step()
    {
        _CloseEndedLevels();
        const Level& level = m_levels.back();
        const bool top = m_levels.size() == 1;
        if (m_metaOnly && top)
            m_in.Mark();
        Uint16 group = 0;
        Uint16 element = 0;
        if (!m_in.Read16(level.encoding, group) || !m_in.Read16(level.encoding, element))
            return false;
        if (m_metaOnly && top && group != kMetaGroup)
        {
            m_in.PutBack();
            return false;
        }
        if (group == kItemGroup)
            return _Delimiter(element);
        if (level.sequence)
            return false; // a sequence holds items only
        return _Element(group, element);
    }

    void _CloseEndedLevels()
    {
        while (m_levels.size() > 1 && m_levels.back().end != kNoEnd && m_in.Tell() >= m_levels.back().end)
            _Pop();
    }

    void _Pop()
    {
        if (m_levels.back().sequence)
            --m_depth;
        m_levels.pop_back();
    }

    bool _Delimiter(Uint16 element)
    {
        const Level level = m_levels.back();
        Uint32 length = 0;
        if (!m_in.Read32(level.encoding, length))
            return false;
        if (element == kItem && level.sequence)
        {
            if (level.fragments)
                return length != kUndefinedLength && m_in.Skip(length);
            m_levels.push_back(Level{_End(length), false, false, level.encoding});
            return true;
        }
        if ((element == kItemEnd && !level.sequence && m_levels.size() > 1) ||
            (element == kSequenceEnd && level.sequence))
        {
            _Pop();
            return true;
        }
        return false;
    }

    bool _Element(Uint16 group, Uint16 element)
    {
        const Level level = m_levels.back();
        DcmEVR vr = EVR_UNKNOWN;
        Uint32 length = 0;
        if (level.encoding.explicitVR)
        {
            char name[3] = {};
            if (!m_in.Read(name, 2))
                return false;
            const DcmVR stated(name);
            vr = stated.getEVR();
            Uint16 shortLength = 0;
            if (stated.usesExtendedLengthEncoding())
            {
                if (!m_in.Skip(2) || !m_in.Read32(level.encoding, length))
                    return false;
            }
            else if (m_in.Read16(level.encoding, shortLength))
                length = shortLength;
            else
                return false;
        }
        else if (!m_in.Read32(level.encoding, length))
            return false;

        const bool undefined = length == kUndefinedLength;
        if (!level.encoding.explicitVR && (undefined || length > 0))
            vr = DictionaryVR(group, element);
        Level inner{undefined ? kNoEnd : _End(length), true, false, level.encoding};
        bool descend = undefined || vr == EVR_SQ;
        if (undefined && DcmTagKey(group, element) == DCM_PixelData && vr != EVR_UN)
            inner.fragments = true;
        if (vr == EVR_UN || vr == EVR_UNKNOWN || vr == EVR_UNKNOWN2B)
        {
            // The inside of a sequence of unknown VR is Implicit VR Little Endian;
            // one of known tag is read as the dictionary says, and a private
            // dictionary may know more tags than ours: a value that starts
            // with an item is taken for a sequence.
            descend = undefined || (dcmEnableUnknownVRConversion.get() && DictionaryVR(group, element) == EVR_SQ) ||
                      _StartsWithItem(length);
            inner.encoding = kUnknownVREncoding;
        }
        if (m_metaOnly && group == kMetaGroup && element == 0x0010 && !descend)
            return _ReadSyntax(length);
        if (!descend)
            return m_in.Skip(length);
        if (length == 0)
            return true;
        m_levels.push_back(inner);
        if (++m_depth > m_deepest)
            m_deepest = m_depth;
        return true;
    }

    bool _StartsWithItem(Uint32 length)
    {
        Uint16 group = 0;
        Uint16 element = 0;
        if (length < 8)
            return false;
        m_in.Mark();
        const bool read = m_in.Read16(kUnknownVREncoding, group) && m_in.Read16(kUnknownVREncoding, element);
        m_in.PutBack();
        return read && group == kItemGroup && element == kItem;
    }

    bool _ReadSyntax(Uint32 length)
    {
        if (length > kMaxUidLength)
            return m_in.Skip(length);
        char value[kMaxUidLength + 1] = {};
        if (!m_in.Read(value, length))
            return false;
        m_syntax = value;
        while (!m_syntax.empty() && (m_syntax.back() == ' ' || m_syntax.back() == '\0'))
            m_syntax.pop_back();
        return true;
    }

    std::uint64_t _End(Uint32 length) const
    {
        return length == kUndefinedLength ? kNoEnd : m_in.Tell() + length;
    }

    Reader& m_in;
    const int m_limit;
    const bool m_metaOnly;
    std::vector<Level> m_levels;
    int m_depth = 0;
    int m_deepest = 0;
    std::string m_syntax;
};

// The encoding of a data set without meta header, from its first element as
// DCMTK guesses it: explicit when a VR follows the tag, big-endian when the
// group reads smaller that way.
Encoding GuessEncoding(Reader& in)
{
    Encoding encoding;
    Uint8 head[6] = {};
    in.Mark();
    const bool read = in.Read(head, sizeof head);
    in.PutBack();
    if (!read)
        return encoding;
    const char name[3] = {char(head[4]), char(head[5]), 0};
    encoding.explicitVR = DcmVR(name).isStandard();
    const unsigned little = unsigned(head[1]) << 8 | head[0];
    const unsigned big = unsigned(head[0]) << 8 | head[1];
    encoding.bigEndian = big < little;
    return encoding;
}

// Whether the stream starts with a preamble and "DICM"; the stream is then
// after them, else where it was.
bool SkipPreamble(Reader& in)
{
    char preamble[kPreambleLength + 4];
    in.Mark();
    if (in.Read(preamble, sizeof preamble) && std::memcmp(preamble + kPreambleLength, "DICM", 4) == 0)
        return true;
    in.PutBack();
    return false;
}

// Whether the next element belongs to the meta header (group 0002, little-endian).
bool StartsMetaHeader(Reader& in)
{
    Uint16 group = 0;
    in.Mark();
    const bool read = in.Read16(kMetaEncoding, group);
    in.PutBack();
    return read && group == kMetaGroup;
}
} // namespace

int LxMeasureNesting(const std::string& fsPath, int limit)
{
    DcmInputFileStream stream(OFFilename(fsPath.c_str()));
    if (!stream.good())
        return 0;
    Reader in(stream);

    std::string syntax;
    const bool preamble = SkipPreamble(in);
    if (preamble || StartsMetaHeader(in))
    {
        Walk meta(in, kMetaEncoding, limit, true);
        meta.Run();
        if (meta.Deepest() > limit)
            return meta.Deepest();
        syntax = meta.TransferSyntax();
    }

    Encoding encoding;
    const DcmXfer stated(syntax.c_str());
    if (!syntax.empty() && stated.getXfer() != EXS_Unknown)
    {
        encoding.explicitVR = stated.isExplicitVR();
        encoding.bigEndian = stated.getByteOrder() == EBO_BigEndian;
        if (stated.getStreamCompression() == ESC_zlib && !in.Inflate())
            return 0;
    }
    else
        encoding = GuessEncoding(in);

    Walk dataset(in, encoding, limit, false);
    dataset.Run();
    return dataset.Deepest();
}
