#include "LxDicomNesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcvr.h>

#include "DcmtkIncludes.h"
#include "ILxOperationCanceller.h"
#include "LxDicomFileInput.h"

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
// A level deeper takes an element's header and an item's, 8 bytes each at least.
constexpr std::uint64_t kMinLevelBytes = 16;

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

// The file's bytes through a buffer of its own: the walk skips most values,
// and a skip inside the buffer costs no system call. From Inflate on, the
// bytes come from DCMTK's inflating stream instead.
class Reader
{
public:
    explicit Reader(int fd, ILxOperationCanceller* canceller = nullptr)
        : m_fd(fd), m_canceller(canceller), m_buffer(ThreadBuffer())
    {
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = std::uint64_t(st.st_size);
    }

    bool Read(void* target, size_t length)
    {
        if (!Peek(target, length))
            return false;
        m_begin += length;
        m_position += length;
        return true;
    }
    /// The next bytes without taking them (at most a buffer's worth).
    bool Peek(void* target, size_t length)
    {
        if (!_Fill(length))
            return false;
        std::memcpy(target, m_buffer + m_begin, length);
        return true;
    }
    bool Skip(std::uint64_t length)
    {
        const size_t held = m_end - m_begin;
        if (length <= held)
        {
            m_begin += size_t(length);
            m_position += length;
            return true;
        }
        m_begin = m_end = 0;
        m_position += held;
        length -= held;
        if (!m_inflated)
        {
            // Past the end of the file the next read finds nothing.
            m_fileOffset += length;
            m_position += length;
            return true;
        }
        while (length > 0)
        {
            const offile_off_t skipped = m_inflated->skip(offile_off_t(length));
            if (skipped <= 0)
                return false;
            length -= std::uint64_t(skipped);
            m_position += std::uint64_t(skipped);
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
    /// Bytes taken so far (of the inflated data set once it is inflated).
    std::uint64_t Tell() const { return m_position; }
    /// The file's size; kNoEnd when unknown.
    std::uint64_t Size() const { return m_size; }
    /// Bytes left to take; kNoEnd when unknown (an inflated data set).
    std::uint64_t Remaining() const
    {
        if (m_inflated || m_size == kNoEnd)
            return kNoEnd;
        return m_size > m_position ? m_size - m_position : 0;
    }
    /// The rest of the file is a deflated data set.
    bool Inflate()
    {
        const std::uint64_t offset = m_fileOffset - (m_end - m_begin);
        // A descriptor of its own: the file is not opened again by its name.
        const int fd = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return false;
        m_inflated = std::make_unique<LxDicomFileInput>(fd, wxString(), offile_off_t(offset));
        m_begin = m_end = 0;
        return m_inflated->good() && m_inflated->installCompressionFilter(ESC_zlib).good();
    }

private:
    static constexpr size_t kBufferSize = 64 * 1024;
    static constexpr size_t kFirstChunk = 4 * 1024;

    /// At least `length` bytes in the buffer; false at the end.
    bool _Fill(size_t length)
    {
        if (m_end - m_begin >= length)
            return true;
        if (length > kBufferSize)
            return false;
        std::memmove(m_buffer, m_buffer + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        while (m_end < length)
        {
            // Headers are short and the values skipped are long: read little at first.
            const size_t want = std::min(kBufferSize - m_end, std::max(length - m_end, m_chunk));
            m_chunk = std::min(kBufferSize, 2 * m_chunk);
            const size_t read = _ReadSource(m_buffer + m_end, want);
            if (read == 0)
                return false;
            m_end += read;
        }
        return true;
    }
    /// The calling thread's buffer, made once and never cleared: each walk
    /// reads before it looks.
    static char* ThreadBuffer()
    {
        thread_local const std::unique_ptr<char[]> buffer(new char[kBufferSize]);
        return buffer.get();
    }
    size_t _ReadSource(char* target, size_t size)
    {
        // A cancelled walk finds the end of its file here.
        if (m_canceller != nullptr && m_canceller->WasOperationCancelled())
            return 0;
        if (m_inflated)
        {
            const offile_off_t read = m_inflated->read(target, offile_off_t(size));
            return read > 0 ? size_t(read) : 0;
        }
        for (;;)
        {
            const ssize_t read = pread(m_fd, target, size, off_t(m_fileOffset));
            if (read < 0 && errno == EINTR)
                continue;
            if (read <= 0)
                return 0;
            m_fileOffset += std::uint64_t(read);
            return size_t(read);
        }
    }

    int m_fd;
    ILxOperationCanceller* m_canceller;
    std::uint64_t m_size = kNoEnd;
    char* m_buffer;
    size_t m_chunk = kFirstChunk;
    size_t m_begin = 0;
    size_t m_end = 0;
    std::uint64_t m_fileOffset = 0;
    std::uint64_t m_position = 0;
    std::unique_ptr<DcmInputStream> m_inflated;
};

DcmEVR DictionaryVR(Uint16 group, Uint16 element)
{
    return DcmTag(group, element).getEVR();
}

// Whether the next element belongs to the meta header (group 0002, little-endian).
bool StartsMetaElement(Reader& in)
{
    Uint8 group[2] = {};
    return in.Peek(group, sizeof group) && group[0] == (kMetaGroup & 0xFF) && group[1] == kMetaGroup >> 8;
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
        while (m_deepest <= m_limit && _MayGoBeyondLimit() && Step())
        {
        }
    }
    int Deepest() const { return m_deepest; }
    /// The value of the meta header's Transfer Syntax UID; empty when there is none.
    const std::string& TransferSyntax() const { return m_syntax; }

private:
    // Once the bytes left cannot hold levels beyond the limit, the walk would
    // find nothing that matters: a large file of small elements ends here
    // instead of at its end.
    bool _MayGoBeyondLimit() const
    {
        const std::uint64_t remaining = m_in.Remaining();
        return remaining == kNoEnd || std::uint64_t(m_depth) + remaining / kMinLevelBytes > std::uint64_t(m_limit);
    }

    bool Step()
    {
        _CloseEndedLevels();
        const Level& level = m_levels.back();
        // The meta header ends before the first element of another group.
        if (m_metaOnly && m_levels.size() == 1 && !StartsMetaElement(m_in))
            return false;
        Uint16 group = 0;
        Uint16 element = 0;
        if (!m_in.Read16(level.encoding, group) || !m_in.Read16(level.encoding, element))
            return false;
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
        static constexpr Uint8 kItemTag[4] = {0xFE, 0xFF, 0x00, 0xE0};
        Uint8 tag[4] = {};
        return length >= 8 && m_in.Peek(tag, sizeof tag) && std::memcmp(tag, kItemTag, sizeof tag) == 0;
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
    if (!in.Peek(head, sizeof head))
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
    return in.Peek(preamble, sizeof preamble) && std::memcmp(preamble + kPreambleLength, "DICM", 4) == 0 &&
           in.Skip(sizeof preamble);
}

// Whether the stream starts with an element that a data set without preamble
// may start with, in the encoding that GuessEncoding sees: a group of a stored
// data set (not the command group 0000, no reserved odd group below 0008, no
// item or delimiter) and a value length that the file can hold.
bool StartsWithPlausibleElement(Reader& in)
{
    Uint8 head[12] = {};
    const std::uint64_t size = in.Size();
    if (size == kNoEnd || size < 8)
        return false;
    const size_t held = size >= sizeof head ? sizeof head : 8;
    if (!in.Peek(head, held))
        return false;
    const Encoding encoding = GuessEncoding(in);
    const auto at16 = [&](size_t i) {
        return encoding.bigEndian ? Uint16(head[i] << 8 | head[i + 1]) : Uint16(head[i + 1] << 8 | head[i]);
    };
    const auto at32 = [&](size_t i) {
        return encoding.bigEndian ? Uint32(at16(i)) << 16 | at16(i + 2) : Uint32(at16(i + 2)) << 16 | at16(i);
    };
    const Uint16 group = at16(0);
    if (group < kMetaGroup || (group % 2 == 1 && group < 0x0008) || group >= kItemGroup)
        return false;
    std::uint64_t header = 8;
    std::uint64_t length = 0;
    if (encoding.explicitVR)
    {
        const char name[3] = {char(head[4]), char(head[5]), 0};
        if (DcmVR(name).usesExtendedLengthEncoding())
        {
            if (held < 12)
                return false;
            header = 12;
            length = at32(8);
        }
        else
            length = at16(6);
    }
    else
        length = at32(4);
    return length == kUndefinedLength || length <= size - header;
}
} // namespace

bool LxStartsAsDicom(int fd)
{
    Reader in(fd);
    return SkipPreamble(in) || StartsWithPlausibleElement(in);
}

int LxMeasureNesting(int fd, int limit, ILxOperationCanceller* canceller)
{
    Reader in(fd, canceller);

    std::string syntax;
    if (SkipPreamble(in) || StartsMetaElement(in))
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
