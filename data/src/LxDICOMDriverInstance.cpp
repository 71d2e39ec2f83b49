/*
 * Holds the opened DICOM files of one image and serves it as a Z × T stack of slices. Files come
 * in through Add, which takes ownership and records each file's position, extent and path.
 * _updateImageProperties then checks the first file, places every file on the slice/time grid
 * through _ArrangeSlices, and derives geometry, pixel format and extent from the first file. Reads
 * go through ReadSlice, GetSliceDataPtr and ReadPlaneToBuf. These take the file's recursive lock,
 * then either copy stored bytes straight into the buffer or decode and convert palette and YCbCr
 * pixels to RGB. The unreadable reason and the metadata caches are shared between threads under
 * their own mutexes.
 */
#include "LxDICOMDriverInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "DcmtkIncludes.h"
#include "ILxOperationCanceller.h"
#include "ILxProgress.h"
#include "LxDICOMFile.h"
#include "LxException.h"
#include "LxFormat.h"
#include "LxImaging.h"
#include "LxLog.h"
#include "LxDcmMetadataDoc.h"
#include "LxPath.h"
#include "LxPhotometric.h"

namespace
{
using FileLock = std::lock_guard<std::recursive_mutex>;
using Vector = LxTuple4D<double>;

// The fourth component is set to 0, so the result is a pure direction whatever a and b carry
// there.
Vector Cross(const Vector& a, const Vector& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0);
}

// Only x, y and z take part, so the time held in a position's t never changes a distance along the
// normal.
double Dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Row and column directions of a file; patient x and y, flagged, when it has none.
LxImageOrientation ReadOrientation(LxDICOMFile& file)
{
    Vector row;
    Vector column;
    // The t components are dropped to 0, so the orientation vectors stay pure directions.
    if (file.GetOrientation(row, column))
        return LxImageOrientation(Vector(row.x, row.y, row.z, 0.0), Vector(column.x, column.y, column.z, 0.0));
    LxImageOrientation made(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0));
    // Marks the fallback axes as made up rather than read from the file.
    made.SetArtifitial(true);
    return made;
}

// The unit slice normal (row × column); patient z when the directions give none.
Vector SliceNormal(const LxImageOrientation& orientation)
{
    // Example: row (1,0,0) and column (0,1,0) give (0,0,1), which already has unit length.
    const Vector n = Cross(orientation.GetOrientationVectorX(), orientation.GetOrientationVectorY());
    const double length = std::sqrt(Dot(n, n));
    // Written as a negated comparison so that a NaN length also falls back; parallel or zero
    // direction vectors end here too.
    if (!(length > 1e-6))
        return Vector(0, 0, 1, 0);
    return Vector(n.x / length, n.y / length, n.z / length, 0.0);
}

// A top-level element as what decides whether two files match: DS and FD
// values compare as 64-bit floats, US values as integers; nothing else matches.
struct ElementValues
{
    // False when GetNumericValues cannot read the element, and then the element matches nothing,
    // not even another unreadable one.
    bool comparable = false;
    wxString vr;
    std::vector<double> values;
};

ElementValues ReadElementValues(LxDICOMFile& file, const DcmTagKey& tag)
{
    ElementValues result;
    result.comparable = file.GetNumericValues(tag, result.vr, result.values);
    return result;
}

bool SameValues(const ElementValues& a, const ElementValues& b)
{
    // The VR has to match as well, so a DS and an FD holding the same number count as different.
    return a.comparable && b.comparable && a.vr == b.vr && a.values == b.values;
}

// Encapsulated pixel data is decoded by DCMTK's codecs, which hand colour
// images over as RGB; RLE keeps the stored colour model.
bool IsStoredCompressed(E_TransferSyntax syntax)
{
    // An unknown syntax is treated as compressed, so the decoded colour model of its photometric
    // interpretation is used.
    if (syntax == EXS_Unknown)
        return true;
    if (syntax == EXS_RLELossless)
        return false;
    // Every other syntax counts as compressed exactly when DCMTK reports it as encapsulated.
    return DcmXfer(syntax).isEncapsulated();
}

const wchar_t* CompressionText(E_TransferSyntax syntax)
{
    // Gives a display label for the first file's transfer syntax.
    switch (syntax)
    {
    case EXS_LittleEndianImplicit:
    case EXS_BigEndianImplicit:
    case EXS_LittleEndianExplicit:
    case EXS_BigEndianExplicit:
    case EXS_DeflatedLittleEndianExplicit:
        return L"None";
    case EXS_JPEGProcess1:
    case EXS_JPEGProcess2_4:
    case EXS_JPEGProcess3_5:
    case EXS_JPEGProcess6_8:
    case EXS_JPEGProcess7_9:
    case EXS_JPEGProcess10_12:
    case EXS_JPEGProcess11_13:
    case EXS_JPEGProcess14:
    case EXS_JPEGProcess15:
    case EXS_JPEGProcess16_18:
    case EXS_JPEGProcess17_19:
    case EXS_JPEGProcess20_22:
    case EXS_JPEGProcess21_23:
    case EXS_JPEGProcess24_26:
    case EXS_JPEGProcess25_27:
    case EXS_JPEGProcess28:
    case EXS_JPEGProcess29:
    case EXS_JPEGProcess14SV1:
        return L"Jpeg";
    case EXS_RLELossless:
        return L"RLE";
    case EXS_JPEGLSLossless:
        return L"JPEGLS Lossless";
    case EXS_JPEGLSLossy:
        return L"JPEGLS Lossy";
    case EXS_JPEG2000LosslessOnly:
    case EXS_JPEG2000MulticomponentLosslessOnly:
        return L"JPEG 2000 Lossless";
    case EXS_JPEG2000:
    case EXS_JPEG2000Multicomponent:
        return L"JPEG 2000 Lossy";
    default:
        // Any syntax not listed has an empty label.
        return L"";
    }
}

// What a Photometric Interpretation means: its colour model as stored and after
// a codec decoded it, and the number of samples per pixel it has.
struct ColorSpace
{
    const wchar_t* term;
    unsigned stored;
    unsigned decoded;
    long samples;
};

const ColorSpace* FindColorSpace(const wxString& term)
{
    // Searched linearly with exact, case-sensitive matching of the raw term, so a term that
    // differs in case or padding finds no entry.
    static const ColorSpace spaces[] = {
        {L"MONOCHROME1", 1, 1, 1},     {L"MONOCHROME2", 1, 1, 1},     {L"PALETTE COLOR", 3, 3, 1},
        {L"RGB", 2, 2, 3},             {L"HSV", 0, 0, 3},             {L"ARGB", 0, 0, 4},
        {L"CMYK", 0, 0, 4},            {L"YBR_FULL", 5, 2, 3},        {L"YCBCR", 4, 2, 3},
        {L"YBR_FULL_422", 6, 2, 3},    {L"YBR_PARTIAL_422", 0, 2, 3}, {L"YBR_PARTIAL_420", 0, 2, 3},
        {L"YBR_ICT", 0, 2, 3},         {L"YBR_RCT", 4, 2, 3},
    };
    for (const ColorSpace& space : spaces)
        if (term == space.term)
            return &space;
    // With no entry, ColorModelOf returns 0 and _CheckSampleCount falls back to the sample counts
    // of the known spaces.
    return nullptr;
}

// Colour model of a Photometric Interpretation, as stored and after a codec decoded it.
unsigned ColorModelOf(const wxString& term, bool compressed)
{
    const ColorSpace* space = FindColorSpace(term);
    if (space == nullptr)
        return 0;
    // Whether the data was compressed decides which column of the table applies.
    return compressed ? space->decoded : space->stored;
}

// Clamps to 0–255 and rounds half up. Negative and NaN values give 0. Example: 127.5 gives 128,
// 300 gives 255.
uint8_t Saturate8(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(std::floor(value + 0.5));
}

// The full-range YCbCr of YBR_FULL and YBR_FULL_422 (JPEG File Interchange Format coefficients).
void YbrFullToRgb(int y, int cb, int cr, uint8_t& r, uint8_t& g, uint8_t& b)
{
    // Chroma is centred on 128. Example: Y 128, Cb 128, Cr 255 gives v = 127, so r = 128 + 178.05,
    // which saturates to 255.
    const double u = cb - 128.0;
    const double v = cr - 128.0;
    r = Saturate8(y + 1.402 * v);
    g = Saturate8(y - 0.344136 * u - 0.714136 * v);
    b = Saturate8(y + 1.772 * u);
}

// One table of a palette: its entries widened to 16 bits as stored.
struct PaletteTable
{
    // The pixel value that maps to entry 0; it is signed when the pixel data is signed.
    long firstMapped = 0;
    // The width used to read entries, either 8 or 16.
    int bitsPerEntry = 16;
    /// As the descriptor gives it; only 8 and 16 are valid, and any other is read as 16.
    long declaredBits = 16;
    // Never longer than the descriptor's count or than what the data element holds.
    std::vector<uint16_t> entries;
};

// With the file's lock held. Descriptor: entries (0 means 65536), first mapped
// value (signed for signed pixel data), bits per entry. Entries the data does
// not hold are left out, so that every index is clamped to the table read.
bool ReadPaletteTable(LxDICOMFile& file, const DcmTagKey& descriptorTag, const DcmTagKey& dataTag,
                      long pixelRepresentation, PaletteTable& table)
{
    // The three descriptor values sit at positions 0, 1 and 2 of the descriptor element; the table
    // is refused if any one is missing.
    long count = 0;
    long first = 0;
    long bits = 0;
    if (!file.GetIntTagValue(descriptorTag, count, 0) || !file.GetIntTagValue(descriptorTag, first, 1) ||
        !file.GetIntTagValue(descriptorTag, bits, 2))
        return false;
    // Only the low 16 bits count. Example: 256 gives 256 entries, and 0 gives 65536.
    const size_t entries = (count & 0xFFFF) == 0 ? 65536 : static_cast<size_t>(count & 0xFFFF);
    // For signed pixel data the first mapped value is read as int16. Example: 0xFFF0 becomes −16.
    table.firstMapped = pixelRepresentation == 1 ? static_cast<int16_t>(first & 0xFFFF) : (first & 0xFFFF);
    table.declaredBits = bits;
    // Any declared width other than 8 is read as 16 bits; declaredBits keeps the declared width
    // for the warning in _ConvertPalette.
    table.bitsPerEntry = bits == 8 ? 8 : 16;

    // Words (OW) in the machine's order, or bytes.
    unsigned char* bytes = nullptr;
    // The raw bytes of the data element; a missing element or a null pointer refuses the table.
    if (!file.GetUint8Array(dataTag, bytes) || bytes == nullptr)
        return false;
    const size_t length = size_t(file.GetElementLength(dataTag));
    // Example: a descriptor of 256 16-bit entries over 400 bytes of data gives 200 entries.
    const size_t available = std::min(entries, table.bitsPerEntry == 16 ? length / 2 : length);
    table.entries.resize(available);
    for (size_t i = 0; i < available; ++i)
    {
        if (table.bitsPerEntry == 16)
        {
            uint16_t entry = 0;
            // memcpy reads the word without needing an aligned address.
            std::memcpy(&entry, bytes + 2 * i, sizeof entry);
            table.entries[i] = entry;
        }
        else
        {
            table.entries[i] = bytes[i];
        }
    }
    // An empty table is refused, so the last index in ApplyPalette is never negative.
    return !table.entries.empty();
}

// Writes three planes, red then green then blue, each of `count` samples, looked up from the
// matching table.
template <class Index, class Out>
void ApplyPalette(const Index* indices, size_t count, const PaletteTable (&tables)[3], Out* target)
{
    for (int channel = 0; channel < 3; ++channel)
    {
        const PaletteTable& table = tables[channel];
        const long last = static_cast<long>(table.entries.size()) - 1;
        Out* plane = target + channel * count;
        for (size_t i = 0; i < count; ++i)
        {
            // Indices below firstMapped take entry 0 and those past the table take its last entry.
            // Example: firstMapped −16 and index −20 give −4, clamped to 0.
            const long entry = std::clamp(static_cast<long>(indices[i]) - table.firstMapped, 0L, last);
            const uint16_t value = table.entries[static_cast<size_t>(entry)];
            // For 8-bit output a 16-bit entry keeps its high byte (0xABCD becomes 0xAB); 8-bit
            // entries pass unchanged.
            if constexpr (sizeof(Out) == 1)
                plane[i] = static_cast<Out>(table.bitsPerEntry == 16 ? value >> 8 : value);
            else
                plane[i] = static_cast<Out>(value);
        }
    }
}

// Length of the decoded Pixel Data value.
size_t PixelDataLength(LxDICOMFile& file)
{
    // Used to check that the decoded value really holds the frames the header declares.
    return size_t(file.GetElementLength(DCM_PixelData));
}

// The file's z extent is its frame count; at least 1, so a file with a zero or negative z extent
// still takes one slice.
int Frames(const LxDICOMDriverInstance::OpenedFileRec& record) { return std::max(1, record.extent.z); }

// The slice positions of an image: the files' distances along the slice normal,
// those that differ by less than a small part of the slice spacing (rounding
// between the time frames of one position) taken as one.
class PositionGroups
{
public:
    /// `expected`: how many positions the files should have (files / time frames).
    PositionGroups(std::vector<double> distances, size_t expected)
    {
        // Sorting lets the groups form in one pass, each new distance joining the last group or
        // opening the next.
        std::sort(distances.begin(), distances.end());
        const double tolerance = Tolerance(distances, expected);
        for (const double d : distances)
        {
            // Chained: a distance joins when it is within tolerance of the last group's highest
            // member, so a group can grow wider than the tolerance.
            if (m_groups.empty() || d - m_groups.back().high > tolerance)
                m_groups.push_back({d, d, 0.0, 0});
            Group& group = m_groups.back();
            group.high = d;
            group.sum += d;
            ++group.members;
        }
    }

    size_t Count() const { return m_groups.size(); }
    /// The index of the position that `distance` (one of the files') belongs to.
    size_t Rank(double distance) const
    {
        // Finds the first group that starts above the distance; the group before it holds the
        // distance. A distance below every group ranks 0.
        const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), distance,
                                            [](double d, const Group& group) { return d < group.low; });
        return after == m_groups.begin() ? 0 : size_t(after - m_groups.begin()) - 1;
    }
    /// The mean distance of the first and of the last position.
    double First() const { return m_groups.front().Mean(); }
    double Last() const { return m_groups.back().Mean(); }

private:
    struct Group
    {
        double low;
        double high;
        double sum;
        int members;
        double Mean() const { return sum / members; }
    };

    // A tenth of the smallest gap that still separates the expected positions
    // (the (expected − 1)-th largest gap between neighbouring files); for one
    // expected position, a hundredth of a millimetre.
    static double Tolerance(const std::vector<double>& sorted, size_t expected)
    {
        constexpr double kShareOfSpacing = 0.1;
        constexpr double kRoundingMM = 0.01;
        std::vector<double> gaps;
        for (size_t i = 1; i < sorted.size(); ++i)
            gaps.push_back(sorted[i] - sorted[i - 1]);
        // With too few gaps the tolerance is 0: only equal distances merge, since a gap of 0 is
        // not greater than 0.
        if (expected < 2 || gaps.size() < expected - 1)
            return expected < 2 ? kRoundingMM : 0.0;
        // Puts the (expected − 1)-th largest gap at index expected − 2. Example: distances 0,
        // 0.001, 5, 5.002, 10, 10.001 with 3 expected give a tolerance of 0.4998, so three groups
        // form.
        std::nth_element(gaps.begin(), gaps.begin() + long(expected - 2), gaps.end(), std::greater<double>());
        return kShareOfSpacing * gaps[expected - 2];
    }

    std::vector<Group> m_groups;
};
} // namespace

LxDICOMDriverInstance::LxDICOMDriverInstance() = default;

// Closing here releases every file when the instance goes.
LxDICOMDriverInstance::~LxDICOMDriverInstance() { Close(); }

bool LxDICOMDriverInstance::Close()
{
    // Nothing held, so nothing is released and false is returned.
    if (m_files.empty())
        return false;
    bool deleted = false;
    for (OpenedFileRec& record : m_files)
    {
        // Its destructor waits for the file's lock before releasing the data.
        deleted = deleted || record.file != nullptr;
        record.file.reset();
    }
    m_files.clear();
    return deleted;
}

// Takes ownership of `file`: the record's unique_ptr deletes it from then on.
bool LxDICOMDriverInstance::Add(LxDICOMFile* file)
{
    if (file == nullptr)
        return false;
    OpenedFileRec record;
    record.path = file->GetPath();
    record.file.reset(file);
    // Without an origin the file sits at zero. The position's t is what _sortOpenedFiles and
    // _ArrangeSlices use as its time.
    if (!file->GetOrigin(record.position))
        record.position = Vector();
    record.extent = file->GetExtentPX();
    m_files.push_back(std::move(record));
    return false;
}

// A file belongs only when its Series Instance UID matches the first file's, ignoring case, and
// Rows, Columns, Pixel Spacing and Image Orientation compare exactly equal through SameValues.
bool LxDICOMDriverInstance::IsDICOMFileBelong(LxDICOMFile* file)
{
    if (file == nullptr || m_files.empty() || m_files.front().file == nullptr)
        return false;
    LxDICOMFile& first = *m_files.front().file;
    wxString uid;
    wxString otherUid;
    if (!first.GetString(DCM_SeriesInstanceUID, uid, LxDICOMFile::FORMAT_RAW) ||
        !file->GetString(DCM_SeriesInstanceUID, otherUid, LxDICOMFile::FORMAT_RAW) || uid.CmpNoCase(otherUid) != 0)
        return false;
    for (const DcmTagKey& tag : {DCM_Rows, DCM_Columns, DCM_PixelSpacing, DCM_ImageOrientationPatient})
        if (!SameValues(ReadElementValues(first, tag), ReadElementValues(*file, tag)))
            return false;
    return true;
}

void LxDICOMDriverInstance::_sortOpenedFiles()
{
    // Fewer than two files are already in order.
    if (m_files.size() < 2 || m_files.front().file == nullptr)
        return;
    // The files of one instance share their orientation: the first one's normal orders them all.
    const Vector normal = SliceNormal(ReadOrientation(*m_files.front().file));
    // Orders by time, then by distance along the normal. Being stable, it keeps files equal in
    // both in the order they were added.
    std::stable_sort(m_files.begin(), m_files.end(), [&normal](const OpenedFileRec& a, const OpenedFileRec& b) {
        if (a.position.t != b.position.t)
            return a.position.t < b.position.t;
        return Dot(a.position, normal) < Dot(b.position, normal);
    });
}

bool LxDICOMDriverInstance::_updateImageProperties()
{
    // Cleared first so that a refused first file leaves the image flat.
    m_3D = false;
    if (!_HasUsableFirstFile())
        return false;
    const OpenedFileRec& first = m_files.front();
    LxDICOMFile& f0 = *first.file;
    const LxImageOrientation orientation = ReadOrientation(f0);
    // The layout comes first: geometry needs its slice spacing, and the extent needs its depth and
    // frame count.
    const SliceLayout layout = _ArrangeSlices(orientation);
    _DeriveGeometry(f0, orientation, layout.sliceSpacing);
    const int channels = _DeriveFormat(f0, first.path);
    _SetExtentAndChannels(channels, LxTuple4D<int>(first.extent.x, first.extent.y, layout.depth, layout.frames));
    // Example: 40 files whose first path is /a/1.dcm give "/a/1.dcm_40".
    m_imageHash = LxFormat(L"%s_%d", first.path.wc_str(), GetFilesCount());
    return true;
}

bool LxDICOMDriverInstance::_HasUsableFirstFile() const
{
    if (m_files.empty() || m_files.front().file == nullptr)
    {
        LxLog::Instance()->ReportError(L"Invalid image dimensions! (%s)", L"?");
        return false;
    }
    const OpenedFileRec& first = m_files.front();
    const LxTuple4D<int>& extent = first.extent;
    // Every extent component must be positive, time included.
    if (extent.x <= 0 || extent.y <= 0 || extent.z <= 0 || extent.t <= 0)
    {
        LxLog::Instance()->ReportError(L"Invalid image dimensions! (%s)", LxPath(first.path).GetFile().wc_str());
        return false;
    }
    // The channel count sizes every buffer: a damaged one must not reach them.
    const wxString unsuitable = _CheckSampleCount(*first.file);
    if (!unsuitable.empty())
    {
        LxLog::Instance()->ReportError(L"%s (%s)", unsuitable.wc_str(), LxPath(first.path).GetFile().wc_str());
        return false;
    }
    return true;
}

// Returns an empty string when the sample count suits the photometric interpretation, or a message
// saying why not.
wxString LxDICOMDriverInstance::_CheckSampleCount(LxDICOMFile& file)
{
    long samples = 1;
    // A missing Samples per Pixel counts as 1.
    if (!file.GetIntTagValue(DCM_SamplesPerPixel, samples, 0))
        samples = 1;
    wxString term;
    const bool named = file.GetString(DCM_PhotometricInterpretation, term, LxDICOMFile::FORMAT_RAW);
    const ColorSpace* space = named ? FindColorSpace(term) : nullptr;
    if (space != nullptr)
    {
        // Known spaces demand their exact count. Example: RGB with 1 sample is refused, since RGB
        // has 3.
        if (samples == space->samples)
            return wxString();
        return LxFormat(L"Samples per Pixel %ld does not suit the photometric interpretation %s, which has %ld",
                        samples, term.wc_str(), space->samples);
    }
    // An unknown colour space (reported when the image is read): the counts of the known ones.
    if (samples == 1 || samples == 3 || samples == 4)
        return wxString();
    return LxFormat(L"Samples per Pixel %ld suits no photometric interpretation", samples);
}

// Gives every file its itemOrigin and returns the stack's depth, frame count and slice spacing.
LxDICOMDriverInstance::SliceLayout LxDICOMDriverInstance::_ArrangeSlices(const LxImageOrientation& orientation)
{
    // Slice and time indices: ranks of the positions along the slice normal and
    // of the trigger times, each slice as many deep as its file has frames.
    const Vector normal = SliceNormal(orientation);
    const size_t count = m_files.size();
    std::vector<double> distances(count);
    std::vector<double> times;
    for (size_t i = 0; i < count; ++i)
    {
        distances[i] = Dot(m_files[i].position, normal);
        times.push_back(m_files[i].position.t);
    }
    std::sort(times.begin(), times.end());
    // Only distinct trigger times are kept; their sorted order is the time index.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // The expected number of positions is files divided by distinct times, rounded up. Example: 40
    // files over 2 times expect 20. The caller has already checked that files exist, so times is
    // never empty.
    const PositionGroups positions(distances, (count + times.size() - 1) / times.size());

    SliceLayout layout;
    // A grid is used when positions × times can hold every file. Example: 20 positions × 2 times ≥
    // 40 files. Otherwise the files are stacked one after another.
    const bool grid = positions.Count() * times.size() >= count;
    if (grid)
    {
        // A file's time index is where its time falls among the sorted distinct times.
        const auto rank = [](const std::vector<double>& values, double value) {
            return static_cast<int>(std::lower_bound(values.begin(), values.end(), value) - values.begin());
        };
        // Each position is as deep as its deepest file, so multi-frame files get room for all
        // their frames.
        std::vector<int> framesAt(positions.Count(), 1);
        for (size_t i = 0; i < count; ++i)
        {
            int& frames = framesAt[positions.Rank(distances[i])];
            frames = std::max(frames, Frames(m_files[i]));
        }
        // Running sums of the depths. Example: depths {1,3,1} start at {0,1,4}, which makes the
        // depth 5.
        std::vector<int> start(positions.Count(), 0);
        for (size_t p = 1; p < positions.Count(); ++p)
            start[p] = start[p - 1] + framesAt[p - 1];
        for (size_t i = 0; i < count; ++i)
            m_files[i].itemOrigin =
                LxTuple4D<int>(0, 0, start[positions.Rank(distances[i])], rank(times, m_files[i].position.t));
        layout.depth = start.back() + framesAt.back();
        layout.frames = static_cast<int>(times.size());
        m_3D = positions.Count() > 1;
        // Spaced by the distinct positions, so that several time frames do not shrink it.
        const double extentMM = positions.Last() - positions.First();
        if (positions.Count() > 1 && extentMM > 1e-6)
            layout.sliceSpacing = extentMM / static_cast<double>(positions.Count() - 1);
    }
    else
    {
        // The fallback puts every file at time 0, one after another in stored order.
        for (size_t i = 0; i < count; ++i)
        {
            m_files[i].itemOrigin = LxTuple4D<int>(0, 0, layout.depth, 0);
            layout.depth += Frames(m_files[i]);
        }
        // Taken from the first and last file in stored order; a range that is not positive keeps
        // the default spacing.
        const double extentMM = distances.back() - distances.front();
        if (count > 1 && extentMM > 1e-6)
            layout.sliceSpacing = extentMM / static_cast<double>(count - 1);
    }
    // A single file is 3D only when it holds several frames.
    if (count == 1)
        m_3D = Frames(m_files.front()) > 1;
    return layout;
}

void LxDICOMDriverInstance::_DeriveGeometry(LxDICOMFile& f0, const LxImageOrientation& orientation,
                                            double sliceSpacing)
{
    Vector origin;
    if (!f0.GetOrigin(origin))
        origin = Vector();

    // Pixel Spacing holds the row spacing (along y) first, then the column spacing (along x).
    double sx = 1.0;
    double sy = 1.0;
    Vector stored;
    if (f0.GetResolution(stored))
    {
        // The first stored value is the row spacing, so it goes to y. Non-positive values count as
        // missing.
        sy = stored.x > 0.0 ? stored.x : 0.0;
        sx = stored.y > 0.0 ? stored.y : 0.0;
        // A missing spacing copies the other one, and both missing give 1. Example: (0.5, 0) gives
        // 0.5 for both.
        if (sx == 0.0)
        {
            sx = sy != 0.0 ? sy : 1.0;
            sy = sx;
        }
        else if (sy == 0.0)
        {
            sy = sx;
        }
    }

    // Image Position (Patient) is the centre of the first voxel; the origin is its corner.
    const Vector& x = orientation.GetOrientationVectorX();
    const Vector& y = orientation.GetOrientationVectorY();
    // Taken by value, unlike x and y.
    const Vector z = orientation.GetOrientationVectorZ();
    Vector corner;
    for (int k = 0; k < 3; ++k)
        corner[k] = origin[k] - sx / 2 * x[k] - sy / 2 * y[k] - sliceSpacing / 2 * z[k];
    // The corner keeps the first file's time.
    corner.t = origin.t;
    m_properties.SetOriginMM(corner);
    m_properties.SetResolutionMM(Vector(sx, sy, sliceSpacing, 1.0));
    m_properties.SetOrientation(orientation);
}

int LxDICOMDriverInstance::_DeriveFormat(LxDICOMFile& f0, const wxString& path)
{
    LxImageFormat& format = m_properties.GetFormat();
    // Missing rescale values leave the identity mapping: slope 1, intercept 0.
    double slope = 1.0;
    if (!f0.GetDblTagValue(DCM_RescaleSlope, slope))
        slope = 1.0;
    double intercept = 0.0;
    if (!f0.GetDblTagValue(DCM_RescaleIntercept, intercept))
        intercept = 0.0;
    format.SetSlope(slope);
    format.SetIntercept(intercept);
    // A Pixel Representation of 1 means signed samples; a missing one counts as unsigned.
    if (!f0.GetIntTagValue(DCM_PixelRepresentation, m_pixelRepresentation, 0))
        m_pixelRepresentation = 0;

    wxString unreadable;
    bool logged = false;
    if (f0.GetIntTagValue(DCM_BitsAllocated, m_bitsAllocated, 0))
    {
        // Only 8 and 16 bits get a data type. Any other width gets no type and is warned of once
        // per instance through m_bitsReported.
        if (m_bitsAllocated == 8 || m_bitsAllocated == 16)
        {
            const bool bytes = m_bitsAllocated == 8;
            format.SetDataType(m_pixelRepresentation == 1 ? (bytes ? Lxint8Type : Lxint16Type)
                                                          : (bytes ? Lxuint8Type : Lxuint16Type));
        }
        else
        {
            format.SetDataType(LxundefType);
            unreadable = LxFormat(L"Bits Allocated %ld is not supported", m_bitsAllocated);
            if (!m_bitsReported)
                LxLog::Instance()->ReportWarning(
                    L"Bits Allocated %ld is not supported, only 8 and 16: the image cannot be read (%s)",
                    m_bitsAllocated, LxPath(path).GetFile().wc_str());
            m_bitsReported = true;
            // Marked as logged so that _SetUnreadable does not warn a second time.
            logged = true;
        }
    }
    else
    {
        m_bitsAllocated = 0;
        unreadable = L"Bits Allocated is missing";
    }

    // A missing or non-positive sample count is taken as 1.
    if (!f0.GetIntTagValue(DCM_SamplesPerPixel, m_storedSamples, 0) || m_storedSamples < 1)
        m_storedSamples = 1;
    int channels = static_cast<int>(m_storedSamples);

    // Compression decides whether the stored or the decoded colour model applies.
    const bool compressed = IsStoredCompressed(static_cast<E_TransferSyntax>(f0.GetPixelDataRepresentation()));
    wxString photometric;
    m_colorModel = ColorUnsupported;
    m_photometric = LxPhotometricUnknown;
    if (f0.GetString(DCM_PhotometricInterpretation, photometric, LxDICOMFile::FORMAT_RAW))
    {
        m_colorModel = ColorModelOf(photometric, compressed);
        m_photometric = LxPhotometricFromDCMTKString(photometric.utf8_str());
        // The user is told once per instance.
        if (m_colorModel == ColorUnsupported && !m_colorSpaceReported)
        {
            LxLog::Instance()->ReportUserMessage(L"Unsupported color space %s", photometric.wc_str());
            m_colorSpaceReported = true;
        }
        // Only the first reason is kept, so an unsupported Bits Allocated outranks the colour
        // space.
        if (m_colorModel == ColorUnsupported && unreadable.empty())
        {
            unreadable = LxFormat(L"the color space %s is not supported", photometric.wc_str());
            logged = true;
        }
    }
    else if (unreadable.empty())
    {
        // Not marked as logged, so _SetUnreadable warns about it.
        unreadable = L"Photometric Interpretation is missing";
    }
    // An empty reason clears any earlier one.
    _SetUnreadable(unreadable, path, logged);
    // A palette stores one index per pixel but gives three output channels.
    if (m_colorModel == ColorPalette)
        channels = 3;

    LxChannelFormatEnum layout = LxPlanarChannels;
    // Palette output stays planar, because ApplyPalette writes whole planes.
    if (channels >= 2 && m_colorModel != ColorPalette)
    {
        long planarConfiguration = 0;
        if (!f0.GetIntTagValue(DCM_PlanarConfiguration, planarConfiguration, 0))
            planarConfiguration = 0;
        // A Planar Configuration of 1 means planar; anything else, or none, means interleaved.
        layout = planarConfiguration == 1 ? LxPlanarChannels : LxInterleavedChannels;
    }
    format.SetChannelFormat(layout);
    return channels;
}

void LxDICOMDriverInstance::_SetExtentAndChannels(int channels, const LxTuple4D<int>& extent)
{
    LxImageFormat& format = m_properties.GetFormat();
    format.SetChannelCount(channels);
    m_properties.SetDimensionPX(extent);
    // Only one channel, or three 8-bit channels, get names; other layouts keep their defaults.
    if (channels == 1)
    {
        format.SetChannelName(0, L"Luminosity");
    }
    else if (channels == 3 && format.GetDataType() == Lxuint8Type)
    {
        format.SetChannelName(0, L"Red channel");
        format.SetChannelName(1, L"Green channel");
        format.SetChannelName(2, L"Blue channel");
    }
}

void LxDICOMDriverInstance::_verifyDriverState() const
{
    // Raises when no file is held.
    if (m_files.empty())
        LxException::RaiseError(L"Trying to access not opened driver", nullptr, "LxDICOMDriverInstance", __LINE__);
}

LxDICOMDriverInstance::OpenedFileRec* LxDICOMDriverInstance::GetFileRec(int z, int t)
{
    // Forwards to the const lookup.
    return const_cast<OpenedFileRec*>(static_cast<const LxDICOMDriverInstance*>(this)->GetFileRec(z, t));
}

const LxDICOMDriverInstance::OpenedFileRec* LxDICOMDriverInstance::GetFileRec(int z, int t) const
{
    // The first record whose z range (origin + frames) and t range (origin + max(1, t extent))
    // cover the point wins. Grid holes give null.
    for (const OpenedFileRec& record : m_files)
        if (record.itemOrigin.z <= z && z < record.itemOrigin.z + Frames(record) && record.itemOrigin.t <= t &&
            t < record.itemOrigin.t + std::max(1, record.extent.t))
            return &record;
    return nullptr;
}

// Items are counted file by file, each file giving frames × max(1, t extent); `first` receives the
// index of the found file's first item.
const LxDICOMDriverInstance::OpenedFileRec* LxDICOMDriverInstance::FindImageItem(int item, int& first) const
{
    if (item < 0)
        return nullptr;
    int begin = 0;
    for (const OpenedFileRec& record : m_files)
    {
        // Example: files of 1 and 3 frames make item 2 the second file's, with first = 1.
        const int items = Frames(record) * std::max(1, record.extent.t);
        if (item < begin + items)
        {
            first = begin;
            return &record;
        }
        begin += items;
    }
    return nullptr;
}

bool LxDICOMDriverInstance::GetImageItemOrigin(int item, LxTuple4D<double>& position) const
{
    if (item < 0 || item >= GetFilesCount())
        return false;
    // Indexes the files directly and returns that file's stored position.
    position = m_files[static_cast<size_t>(item)].position;
    return true;
}

bool LxDICOMDriverInstance::GetImageItemOriginPX(int item, LxTuple4D<int>& position) const
{
    int first = 0;
    const OpenedFileRec* record = FindImageItem(item, first);
    if (record == nullptr)
        return false;
    position = record->itemOrigin;
    const int frames = Frames(*record);
    const int offset = item - first;
    // Frames vary fastest. Example: 3 frames and offset 4 give t + 1 and z + 1.
    position.t += offset / frames;
    position.z += offset % frames;
    return true;
}

int LxDICOMDriverInstance::GetImageItemIndex(int z, int t) const
{
    int first = 0;
    for (const OpenedFileRec& record : m_files)
    {
        const int frames = Frames(record);
        // Only a file whose time origin equals t exactly matches; the result is its running item
        // index plus the frame within it.
        if (record.itemOrigin.t == t && record.itemOrigin.z <= z && z < record.itemOrigin.z + frames)
            return first + (z - record.itemOrigin.z);
        // Skips past every item of the file, each of its time steps included.
        first += frames * std::max(1, record.extent.t);
    }
    return -1;
}

bool LxDICOMDriverInstance::IsVolume() const
{
    if (m_files.size() > 1)
        return true;
    // A single file is a volume when it has several frames or time steps.
    return m_files.size() == 1 && (m_files.front().extent.z > 1 || m_files.front().extent.t > 1);
}

int LxDICOMDriverInstance::GetImageItemCount() const
{
    // The items the files hold: Z × T, less the slices whose file is missing.
    int items = 0;
    for (const OpenedFileRec& record : m_files)
        items += Frames(record) * std::max(1, record.extent.t);
    return items;
}

bool LxDICOMDriverInstance::_IsMissingSlice(int z, int t) const
{
    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    // A slice is missing when it lies inside the extent but no file covers it, as in the holes of
    // an incomplete grid.
    return z >= 0 && z < extent.z && t >= 0 && t < extent.t && !m_files.empty() && GetFileRec(z, t) == nullptr;
}

unsigned char* LxDICOMDriverInstance::_EmptySlice()
{
    // Allocated once under its own mutex and zero-filled, sized by the output slice size at the
    // first call; every caller shares the same buffer.
    std::lock_guard<std::mutex> lock(m_emptySliceLock);
    if (m_emptySlice.empty())
        m_emptySlice.assign(_OutputSliceBytes(), 0);
    return m_emptySlice.data();
}

size_t LxDICOMDriverInstance::_OutputSliceBytes() const
{
    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    const LxImageFormat& format = m_properties.GetFormat();
    // Negative dimensions count as 0. Example: 512 × 512 pixels of 2 bytes in one channel give
    // 524288 bytes.
    return size_t(format.GetVoxelSize()) * size_t(std::max(0, extent.x)) * size_t(std::max(0, extent.y)) *
           size_t(std::max(0, format.GetChannelCount()));
}

size_t LxDICOMDriverInstance::_StoredFrameBytes() const
{
    // Only whole bytes per sample can be addressed; other layouts are refused.
    if (m_bitsAllocated != 8 && m_bitsAllocated != 16)
        return 0;
    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    const size_t pixels = size_t(std::max(0, extent.x)) * size_t(std::max(0, extent.y));
    const size_t element = size_t(m_bitsAllocated / 8);
    switch (m_colorModel)
    {
    case ColorMonochrome:
    case ColorRGB:
        // Stored as it is output: element size × pixels × samples.
        return element * pixels * size_t(m_storedSamples);
    case ColorPalette:
        // A palette must store exactly one index per pixel.
        return m_storedSamples == 1 ? element * pixels : 0;
    case ColorYCbCr:
    case ColorYBRFull:
        // These models are converted only from 8-bit, three-sample data.
        return element == 1 && m_storedSamples == 3 ? pixels * 3 : 0;
    case ColorYBRFull422:
        // Y0 Y1 Cb Cr for each pair of pixels of a row.
        return element == 1 && m_storedSamples == 3 && extent.x % 2 == 0 ? pixels * 2 : 0;
    default:
        return 0;
    }
}

int LxDICOMDriverInstance::_StoredFrameIndex(OpenedFileRec& record, int z)
{
    // Returns −1 whenever the file cannot give this slice.
    if (record.file == nullptr)
        return -1;
    LxDICOMFile& file = *record.file;
    // Files of one image may differ in what the geometry does not compare.
    long bits = 0;
    long samples = 0;
    // Bits Allocated must equal the instance's, or the frame size computed for the instance would
    // not fit this file.
    if (!file.GetIntTagValue(DCM_BitsAllocated, bits, 0) || bits != m_bitsAllocated)
        return -1;
    if (!file.GetIntTagValue(DCM_SamplesPerPixel, samples, 0))
        samples = 1;
    if (samples != m_storedSamples)
        return -1;
    const int frames = Frames(record);
    // Single-frame files give frame 0 for any z; multi-frame files count from their z origin.
    const int frame = frames > 1 ? z - record.itemOrigin.z : 0;
    return frame >= 0 && frame < frames ? frame : -1;
}

const unsigned char* LxDICOMDriverInstance::_GetStoredSlice(OpenedFileRec& record, int z)
{
    const size_t frameBytes = _StoredFrameBytes();
    const int frame = _StoredFrameIndex(record, z);
    // Either the layout is unsupported or this file cannot give the slice.
    if (frameBytes == 0 || frame < 0)
        return nullptr;
    LxDICOMFile& file = *record.file;
    // Callers hold the file's lock, since the decoded data may be freed by ReadSlice.
    const unsigned char* data = file.GetPixelData();
    if (data == nullptr || !_HoldsFrame(record, frame, PixelDataLength(file), frameBytes))
        return nullptr;
    // The frame's bytes start frame × frameBytes into the value.
    return data + size_t(frame) * frameBytes;
}

bool LxDICOMDriverInstance::_HoldsFrame(OpenedFileRec& record, int frame, size_t length, size_t frameBytes)
{
    const size_t frames = size_t(Frames(record));
    // Callers pass a non-zero frameBytes. Example: 10 frames of 1000 bytes in 7500 bytes leave 7
    // whole frames, so frames 0–6 can be read.
    const size_t whole = std::min(frames, length / frameBytes);
    // Warned once per record.
    if (whole < frames && !record.shortfallReported)
    {
        record.shortfallReported = true;
        const wxString shown = whole == 0 ? wxString(L"the image cannot be shown")
                                          : LxFormat(L"only its first %d of %d frames can be shown", int(whole),
                                                     int(frames));
        LxLog::Instance()->ReportWarning(L"The Pixel Data of \"%s\" holds %llu bytes where its header declares "
                                         L"%llu: %s",
                                         record.path.wc_str(), static_cast<unsigned long long>(length),
                                         static_cast<unsigned long long>(frames * frameBytes), shown.wc_str());
    }
    return size_t(frame) < whole;
}

bool LxDICOMDriverInstance::_ReadStoredSliceDirectly(OpenedFileRec& record, int z, void* buffer)
{
    // Uncompressed slices that need no conversion go from the file straight into
    // the buffer, without the whole value in memory first.
    if (m_colorModel != ColorMonochrome && m_colorModel != ColorRGB)
        return false;
    // The length of encapsulated pixel data says nothing of its frames: it is decoded instead.
    if (DcmXfer(static_cast<E_TransferSyntax>(record.file->GetPixelDataRepresentation())).isEncapsulated())
        return false;
    const size_t frameBytes = _StoredFrameBytes();
    const int frame = _StoredFrameIndex(record, z);
    // The stored frame must be exactly the output slice, so that no conversion is needed.
    if (frameBytes == 0 || frameBytes != _OutputSliceBytes() || frame < 0 ||
        !_HoldsFrame(record, frame, PixelDataLength(*record.file), frameBytes))
        return false;
    // The offset is 64-bit so that large multi-frame files do not overflow it.
    return record.file->ReadPixelBytes(std::uint64_t(frame) * frameBytes, frameBytes, buffer);
}

bool LxDICOMDriverInstance::_ConvertSlice(OpenedFileRec& record, const unsigned char* source, unsigned char* target)
{
    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    const size_t pixels = size_t(extent.x) * size_t(extent.y);
    const bool planar = m_properties.GetFormat().GetChannelFormat() == LxPlanarChannels;
    switch (m_colorModel)
    {
    case ColorMonochrome:
    case ColorRGB:
        // Stored and output bytes are the same here.
        std::memcpy(target, source, _OutputSliceBytes());
        return true;
    case ColorPalette:
        return _ConvertPalette(record, source, target);
    case ColorYCbCr:
    {
        const LxSize size(extent.x, extent.y);
        if (planar)
        {
            const uint8_t* planes[3] = {source, source + pixels, source + 2 * pixels};
            uint8_t* const outputs[3] = {target, target + pixels, target + 2 * pixels};
            // The plane stride is the width, one byte per sample.
            return LxYCbCrToRgb8uPlanar(planes, extent.x, outputs, extent.x, size);
        }
        // Interleaved rows are three bytes per pixel wide.
        return LxYCbCrToRgb8uInterleaved(source, 3 * extent.x, target, 3 * extent.x, size);
    }
    case ColorYBRFull:
        // Each pixel is converted on its own, in the layout the format names.
        for (size_t i = 0; i < pixels; ++i)
        {
            uint8_t r = 0;
            uint8_t g = 0;
            uint8_t b = 0;
            if (planar)
            {
                YbrFullToRgb(source[i], source[pixels + i], source[2 * pixels + i], r, g, b);
                target[i] = r;
                target[pixels + i] = g;
                target[2 * pixels + i] = b;
            }
            else
            {
                YbrFullToRgb(source[3 * i], source[3 * i + 1], source[3 * i + 2], r, g, b);
                target[3 * i] = r;
                target[3 * i + 1] = g;
                target[3 * i + 2] = b;
            }
        }
        return true;
    case ColorYBRFull422:
        // Each pair of pixels shares its chroma; the result has three samples per pixel.
        for (size_t pair = 0; pair < pixels / 2; ++pair)
        {
            // Each four-byte group holds Y0 Y1 Cb Cr; k picks the luma and both pixels share the
            // chroma. Odd widths were refused by _StoredFrameBytes.
            const unsigned char* in = source + 4 * pair;
            for (size_t k = 0; k < 2; ++k)
            {
                const size_t i = 2 * pair + k;
                uint8_t r = 0;
                uint8_t g = 0;
                uint8_t b = 0;
                YbrFullToRgb(in[k], in[2], in[3], r, g, b);
                if (planar)
                {
                    target[i] = r;
                    target[pixels + i] = g;
                    target[2 * pixels + i] = b;
                }
                else
                {
                    target[3 * i] = r;
                    target[3 * i + 1] = g;
                    target[3 * i + 2] = b;
                }
            }
        }
        return true;
    default:
        return false;
    }
}

// The three tables are read again for every converted slice, with the caller holding the file's
// lock.
bool LxDICOMDriverInstance::_ConvertPalette(OpenedFileRec& record, const unsigned char* source, unsigned char* target)
{
    static const DcmTagKey descriptors[3] = {DCM_RedPaletteColorLookupTableDescriptor,
                                             DCM_GreenPaletteColorLookupTableDescriptor,
                                             DCM_BluePaletteColorLookupTableDescriptor};
    static const DcmTagKey data[3] = {DCM_RedPaletteColorLookupTableData, DCM_GreenPaletteColorLookupTableData,
                                      DCM_BluePaletteColorLookupTableData};
    PaletteTable tables[3];
    for (int channel = 0; channel < 3; ++channel)
    {
        if (!ReadPaletteTable(*record.file, descriptors[channel], data[channel], m_pixelRepresentation,
                              tables[channel]))
        {
            // A missing table makes the whole image unreadable and reports why.
            _SetUnreadable(L"its palette color lookup tables are missing or cannot be read", record.path);
            return false;
        }
        const long bits = tables[channel].declaredBits;
        // exchange is atomic, so the warning appears once per instance even with concurrent
        // readers.
        if (bits != 8 && bits != 16 && !m_paletteBitsReported.exchange(true))
            LxLog::Instance()->ReportWarning(
                L"The palette of \"%s\" has %ld bits per entry, where only 8 and 16 are valid: read as 16",
                record.path.wc_str(), bits);
    }

    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    const size_t count = size_t(extent.x) * size_t(extent.y);
    // The output type follows the index type. 16-bit indices give 16-bit RGB; 8-bit indices give
    // 8-bit RGB, taking the high byte of 16-bit entries.
    switch (m_properties.GetFormat().GetDataType())
    {
    case Lxuint8Type:
        ApplyPalette(source, count, tables, target);
        return true;
    case Lxint8Type:
        ApplyPalette(reinterpret_cast<const int8_t*>(source), count, tables, target);
        return true;
    case Lxuint16Type:
        ApplyPalette(reinterpret_cast<const uint16_t*>(source), count, tables, reinterpret_cast<uint16_t*>(target));
        return true;
    case Lxint16Type:
        ApplyPalette(reinterpret_cast<const int16_t*>(source), count, tables, reinterpret_cast<uint16_t*>(target));
        return true;
    default:
        return false;
    }
}

wxString LxDICOMDriverInstance::GetUnreadableReason() const
{
    // Copied under the lock, since readers on other threads may set it.
    std::lock_guard lock(m_unreadableLock);
    return m_unreadable;
}

void LxDICOMDriverInstance::_SetUnreadable(const wxString& reason, const wxString& path, bool logged)
{
    {
        std::lock_guard lock(m_unreadableLock);
        // Always stored, so an empty reason clears the last one; the warning comes at most once
        // per instance.
        m_unreadable = reason;
        if (reason.empty() || m_unreadableReported)
            return;
        m_unreadableReported = true;
    }
    // Logged outside the lock; skipped when the caller already logged the reason.
    if (!logged)
        LxLog::Instance()->ReportWarning(L"The image of \"%s\" cannot be shown: %s", path.wc_str(), reason.wc_str());
}

bool LxDICOMDriverInstance::ReadSlice(int z, int t, void* buffer, int size)
{
    const size_t sliceBytes = _OutputSliceBytes();
    // The buffer must hold a whole output slice.
    if (buffer == nullptr || sliceBytes == 0 || size < 0 || size_t(size) < sliceBytes)
        return false;
    if (_IsMissingSlice(z, t))
    {
        // A hole in the grid reads as zeros and counts as success.
        std::memset(buffer, 0, sliceBytes);
        return true;
    }
    OpenedFileRec* record = GetFileRec(z, t);
    if (record == nullptr || record->file == nullptr)
        return false;
    // Held from decoding to release, so that no other reader sees the memory go.
    FileLock lock(record->file->GetSynchObject());
    // The direct read is tried first; otherwise the decoded value is used and converted.
    if (_ReadStoredSliceDirectly(*record, z, buffer))
        return true;
    const unsigned char* source = _GetStoredSlice(*record, z);
    const bool result = source != nullptr && _ConvertSlice(*record, source, static_cast<unsigned char*>(buffer));
    // A file that holds one slice gives its decoded pixels back at once: the
    // slide caches every slice, and keeping them would hold the whole decoded
    // series in memory beside the cache file. Multi-frame files keep theirs,
    // since each frame would decode the whole file again.
    if (record->extent.z <= 1 && !record->pixelDataShared)
        record->file->FreePixelData();
    return result;
}

unsigned char* LxDICOMDriverInstance::GetSliceDataPtr(int z, int t)
{
    if (_IsMissingSlice(z, t) && _OutputSliceBytes() > 0)
        return _EmptySlice();
    OpenedFileRec* record = GetFileRec(z, t);
    if (record == nullptr || record->file == nullptr)
        return nullptr;
    // Palette and YCbCr pixels are not the slice that the properties describe.
    if (m_colorModel != ColorMonochrome && m_colorModel != ColorRGB)
        return nullptr;
    FileLock lock(record->file->GetSynchObject());
    const unsigned char* source = _GetStoredSlice(*record, z);
    if (source == nullptr)
        return nullptr;
    // Marks the decoded data as handed out, so ReadSlice no longer frees it.
    record->pixelDataShared = true;
    return const_cast<unsigned char*>(source);
}

bool LxDICOMDriverInstance::IsDataAvailable()
{
    // A hole at (0,0) is readable as long as the empty slice has a size.
    if (_IsMissingSlice(0, 0))
        return _OutputSliceBytes() > 0;
    OpenedFileRec* record = GetFileRec(0, 0);
    if (record == nullptr || record->file == nullptr)
        return false;
    FileLock lock(record->file->GetSynchObject());
    // Only slice (0,0) is checked; this may decode its pixel data.
    return _GetStoredSlice(*record, 0) != nullptr;
}

bool LxDICOMDriverInstance::ReadPlaneToBuf(EOrientation orientation, LxTuple4D<int> position, void* buffer,
                                           ILxOperationCanceller* canceller, ILxProgress* progress)
{
    const LxTuple4D<int>& extent = m_properties.GetDimensionPX();
    if (buffer == nullptr || !IsDataAvailable() || position.x < 0 || position.x >= extent.x || position.y < 0 ||
        position.y >= extent.y || position.z < 0 || position.z >= extent.z || position.t < 0 ||
        position.t >= extent.t)
        return false;
    const size_t sliceBytes = _OutputSliceBytes();
    // ReadSlice takes the size as an int.
    if (sliceBytes > size_t(std::numeric_limits<int>::max()))
        return false;
    if (orientation == XY)
        return ReadSlice(position.z, position.t, buffer, static_cast<int>(sliceBytes));
    if (orientation != XZ && orientation != YZ)
        return false;
    const LxImageFormat& format = m_properties.GetFormat();
    const int channels = format.GetChannelCount();
    // Several channels are copied plane by plane, so they must be planar.
    if (channels != 1 && format.GetChannelFormat() != LxPlanarChannels)
        return false;

    const size_t element = format.GetVoxelSize();
    const size_t columns = size_t(extent.x);
    const size_t rows = size_t(extent.y);
    const size_t depth = size_t(extent.z);
    unsigned long id = 0;
    if (progress != nullptr)
        id = progress->InitProgress(extent.z, orientation == XZ ? L"Reading plane XZ" : L"Reading plane YZ", -1);
    std::vector<unsigned char> slice(sliceBytes);
    auto* target = static_cast<unsigned char*>(buffer);
    bool result = true;
    for (size_t k = 0; k < depth; ++k)
    {
        // Rows run from the last slice to the first. Example: depth 3 puts z 2 in row 0.
        const int z = static_cast<int>(depth - 1 - k);
        if (!ReadSlice(z, position.t, slice.data(), static_cast<int>(sliceBytes)))
        {
            result = false;
            break;
        }
        for (size_t channel = 0; channel < size_t(channels); ++channel)
        {
            const unsigned char* plane = slice.data() + channel * columns * rows * element;
            // XZ takes row position.y of each slice; YZ takes column position.x, one element per
            // image row.
            if (orientation == XZ)
                std::memcpy(target + (channel * columns * depth + k * columns) * element,
                            plane + size_t(position.y) * columns * element, columns * element);
            else
                for (size_t y = 0; y < rows; ++y)
                    std::memcpy(target + (channel * rows * depth + k * rows + y) * element,
                                plane + (y * columns + size_t(position.x)) * element, element);
        }
        // Progress is reported on every tenth slice.
        if (progress != nullptr && k % 10 == 0)
            progress->SetProgressCurrent(id, static_cast<long>(k));
        // A cancel stops the read after the current slice and returns false.
        if (canceller != nullptr && canceller->WasOperationCancelled())
        {
            result = false;
            break;
        }
    }
    if (progress != nullptr)
        progress->SetProgressStop(id);
    return result;
}

void* LxDICOMDriverInstance::GetMetaContainer(MetaContainerTypes type, LxTuple4D<int> position)
{
    if (type != MetaContainerDICOMFile)
        return nullptr;
    OpenedFileRec* record = GetFileRec(position.z, position.t);
    // The returned file stays owned by the record.
    return record != nullptr ? record->file.get() : nullptr;
}

boost::intrusive_ptr<const LxMetadataDoc> LxDICOMDriverInstance::GetSliceMetadata(int z, int t)
{
    // A negative z asks for the image-level document, loaded from the file at (0,0).
    if (z < 0)
    {
        {
            std::lock_guard<std::mutex> lock(m_metadataLock);
            if (m_imageMetadata)
                return m_imageMetadata;
        }
        // Loaded without the cache's lock: loading takes the file's lock.
        OpenedFileRec* record = GetFileRec(0, 0);
        boost::intrusive_ptr<LxDcmMetadataDoc> document;
        if (record != nullptr && record->file != nullptr)
        {
            document = LxDcmMetadataDoc::New();
            // A failed load caches nothing, so a later call tries again.
            if (!document->Load(record->file.get(), LxMetadataDoc::MD_IMAGE))
                document.reset();
        }
        std::lock_guard<std::mutex> lock(m_metadataLock);
        // A document cached meanwhile by another thread wins.
        if (!m_imageMetadata)
            m_imageMetadata = document;
        return m_imageMetadata;
    }

    // Keyed by (t, z); failures are not cached.
    const std::pair<int, int> key(t, z);
    {
        std::lock_guard<std::mutex> lock(m_metadataLock);
        const auto found = m_sliceMetadata.find(key);
        if (found != m_sliceMetadata.end())
            return found->second;
    }
    OpenedFileRec* record = GetFileRec(z, t);
    if (record == nullptr || record->file == nullptr)
        return nullptr;
    auto document = LxDcmMetadataDoc::New();
    if (!document->Load(record->file.get(), LxMetadataDoc::MD_SLICE))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_metadataLock);
    // A document another thread cached meanwhile wins, so every caller sees the same one.
    return m_sliceMetadata.emplace(key, document).first->second;
}

wxString LxDICOMDriverInstance::GetSliceURI(int z, int t) const
{
    const OpenedFileRec* record = GetFileRec(z, t);
    // The path of the file covering the slice, or empty for a hole.
    return record != nullptr ? record->path : wxString();
}

wxString LxDICOMDriverInstance::GetCompressionDescription() const
{
    if (m_files.empty() || m_files.front().file == nullptr)
        return wxString();
    // The label of the first file's transfer syntax, which stands for the whole image.
    return CompressionText(static_cast<E_TransferSyntax>(m_files.front().file->GetPixelDataRepresentation()));
}
