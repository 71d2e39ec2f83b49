#include "LxDICOMFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include "DCMTKUtils.h"
#include "DcmtkIncludes.h"
#include "ILxOperationCanceller.h"
#include "LxDcmtkLog.h"
#include "LxDecodeCheck.h"
#include "LxDicomFileInput.h"
#include "LxDicomNesting.h"
#include "LxDicomText.h"
#include "LxFaultSignals.h"
#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"

namespace
{
// Values longer than this stay in the file until first used (pixel data).
constexpr Uint32 kMaxReadLength = 4096;

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr const wchar_t* kNotDicom = L"not a DICOM file";

// Whether the opened file has the "DICM" marker after its preamble, which
// claims it is DICOM: when it then cannot be read it is damaged (cut short,
// most often), which is worth a line in the log; other files are simply not
// DICOM.
bool HasDicomMarker(int fd)
{
    constexpr off_t kPreambleLength = 128;
    char marker[4] = {};
    return pread(fd, marker, sizeof marker, kPreambleLength) == ssize_t(sizeof marker) &&
           std::memcmp(marker, "DICM", sizeof marker) == 0;
}

// Why DCMTK could not read a file marked DICOM, in the program's words: its
// own ("I/O suspension or premature end of stream") tell what its reader met.
wxString DamageText(const OFCondition& status)
{
    if (status == EC_MemoryExhausted)
        return L"there is not enough memory to read it";
    return L"it is damaged or cut short";
}

// Why a file did not load.
struct LoadFailure
{
    /// In the program's words; empty when the read was cancelled.
    wxString reason;
    /// The file claims to be DICOM and cannot be read: worth a warning.
    bool damaged = false;
    /// Whoever cancelled the read knows why.
    bool cancelled = false;
};

// DCMTK's reader recurses once per level of nested sequences (about a kilobyte
// of stack each, more under sanitizers), and so do its searches and its
// destructor. Real files nest a few levels, structured reports a few dozen.
constexpr int kMaxNesting = 128;

// Rows and Columns are US: a larger value is a damaged header (a UL in their place).
constexpr long kMaxSide = 65535;

// Bits that the declared pixel data may hold for each byte the file holds: a
// header may promise up to twice what is stored (a short last frame, a column
// too many) and still be shown; beyond that its sizes are not believed.
constexpr unsigned kDeclaredBitsPerHeldByte = 16;

// The files whose nesting was measured and found readable, as they were then:
// opening a folder opens each file twice (to list it, then to load it), and a
// file unchanged since its walk need not be walked again.
class MeasuredFiles
{
public:
    static MeasuredFiles& Instance()
    {
        static MeasuredFiles* files = new MeasuredFiles; // used by any thread until the process ends
        return *files;
    }
    bool Contains(const struct stat& st)
    {
        std::lock_guard lock(m_mutex);
        return m_files.count(Key(st)) != 0;
    }
    void Add(const struct stat& st)
    {
        std::lock_guard lock(m_mutex);
        if (m_files.size() >= kMaxFiles)
            m_files.clear();
        m_files.insert(Key(st));
    }

private:
    // A change of the file's contents changes its status-change time.
    using FileKey = std::tuple<dev_t, ino_t, off_t, std::int64_t, long, std::int64_t, long>;
    static FileKey Key(const struct stat& st)
    {
        return {st.st_dev,          st.st_ino,           st.st_size,         std::int64_t(st.st_mtim.tv_sec),
                st.st_mtim.tv_nsec, std::int64_t(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
    }
    static constexpr std::size_t kMaxFiles = 65536;
    std::mutex m_mutex;
    std::set<FileKey> m_files;
};

// The canceller of the reads on this thread (see LxDICOMFile::CancelScope).
thread_local ILxOperationCanceller* t_canceller = nullptr;

bool ReadsCancelled(ILxOperationCanceller* canceller)
{
    return canceller != nullptr && canceller->WasOperationCancelled();
}

// The file's data set with its large values left in the file until first used.
// The file is opened once, by LxFileTools::OpenForReading (a pipe or a device is
// refused unopened), and every check reads that descriptor. Null when it is no
// regular file, cannot be read, does not start as DICOM, when its sequences nest
// too deep for DCMTK's reader, when DCMTK cannot read it or when the read was
// cancelled: `failure` says which.
std::unique_ptr<DcmFileFormat> LoadDataSet(const wxString& path, LoadFailure& failure)
{
    ILxOperationCanceller* canceller = t_canceller;
    const int fd = LxFileTools::OpenForReading(path, &failure.reason);
    if (fd < 0)
        return nullptr;
    // The stream owns the descriptor; the checks read it at positions of their own.
    LxDicomFileInput stream(fd, path, 0, canceller);
    if (!LxStartsAsDicom(fd))
    {
        failure.reason = kNotDicom;
        return nullptr;
    }
    struct stat st{};
    const bool known = fstat(fd, &st) == 0 && MeasuredFiles::Instance().Contains(st);
    if (!known)
    {
        const int nesting = LxMeasureNesting(fd, kMaxNesting, canceller);
        if ((failure.cancelled = ReadsCancelled(canceller)))
            return nullptr;
        if (nesting > kMaxNesting)
        {
            failure.reason = LxFormat(L"its sequences are nested more than %d levels deep", kMaxNesting);
            failure.damaged = true;
            return nullptr;
        }
        MeasuredFiles::Instance().Add(st);
    }
    auto file = std::make_unique<DcmFileFormat>();
    OFCondition status = stream.status();
    if (status.good())
    {
        // As DcmFileFormat::loadFile reads, with or without meta header.
        file->setReadMode(ERM_autoDetect);
        file->transferInit();
        status = file->read(stream, EXS_Unknown, EGL_noChange, kMaxReadLength);
        file->transferEnd();
    }
    // A cancelled read may end where an element ends, which looks like the end of the data set.
    if ((failure.cancelled = ReadsCancelled(canceller)))
        return nullptr;
    if (status.bad())
    {
        failure.damaged = HasDicomMarker(fd);
        failure.reason = failure.damaged ? DamageText(status) : wxString(kNotDicom);
        return nullptr;
    }
    return file;
}

// Number of Frames as declared, read as text so that a count beyond 32 bits is
// seen as such; 1 when it is missing, no number or below 1. False for a count
// beyond the int range.
bool DeclaredFrames(DcmItem& dataset, long long& frames)
{
    frames = 1;
    OFString text;
    if (dataset.findAndGetOFString(DCM_NumberOfFrames, text).bad())
        return true;
    const char* begin = text.c_str();
    const char* end = begin + text.length();
    while (begin < end && (*begin == ' ' || *begin == '+'))
        ++begin;
    long long value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range || (error == std::errc() && value > INT_MAX))
        return false;
    if (error == std::errc() && value > 1)
        frames = value;
    return true;
}

// The compressed syntax in which the pixel data came, while the data set still holds
// that form; EXS_Unknown for pixel data stored uncompressed or whose original a codec
// replaced by the decoded form.
E_TransferSyntax CompressedOriginal(DcmPixelData& pixelData)
{
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixelData.getOriginalRepresentationKey(original, parameter);
    return original != EXS_Unknown && DcmXfer(original).isEncapsulated() ? original : EXS_Unknown;
}
// The attributes that size the pixel data, -1 where one is missing.
struct PixelLayout
{
    long samples = -1;
    long bitsAllocated = -1;
    long frames = -1;

    bool operator!=(const PixelLayout& other) const
    {
        return samples != other.samples || bitsAllocated != other.bitsAllocated || frames != other.frames;
    }
    wxString Text() const
    {
        return LxFormat(L"Samples per Pixel %ld, Bits Allocated %ld, Number of Frames %ld", samples, bitsAllocated,
                        frames);
    }
};

PixelLayout ReadPixelLayout(DcmItem& dataset)
{
    PixelLayout layout;
    if (dataset.findAndGetLongInt(DCM_SamplesPerPixel, layout.samples).bad())
        layout.samples = -1;
    if (dataset.findAndGetLongInt(DCM_BitsAllocated, layout.bitsAllocated).bad())
        layout.bitsAllocated = -1;
    // Missing, or below 1, means one frame (as for the extent).
    Sint32 frames = 1;
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1)
        frames = 1;
    layout.frames = frames;
    return layout;
}
} // namespace

class LxDICOMFile::Access
{
public:
    explicit Access(LxDICOMFile& file) : m_lock(file.m_lock), m_scope(file) {}

private:
    Lock m_lock;
    LxDcmtkLogScope m_scope;
};

LxDICOMFile::LxDICOMFile() = default;

LxDICOMFile::~LxDICOMFile()
{
    Lock lock(m_lock);
    _Release();
}

bool LxDICOMFile::Open(const wchar_t* path, LxOpenRefusal* refusal)
{
    Lock lock(m_lock);
    const wxString pathText(path != nullptr ? path : L"");
    int dcmtkLines = 0;
    LoadFailure failure;
    std::unique_ptr<DcmFileFormat> file;
    {
        LxDcmtkLogScope scope(pathText, dcmtkLines);
        file = LoadDataSet(pathText, failure);
    }
    if (!file)
    {
        if (failure.damaged)
            LxLog::Instance()->ReportWarning(L"Cannot read the DICOM file \"%s\": %s", pathText.wc_str(),
                                             failure.reason.wc_str());
        if (refusal != nullptr)
            *refusal = LxOpenRefusal{pathText, failure.cancelled ? wxString() : failure.reason, failure.damaged};
        return false;
    }
    _Release();
    m_decodeRefused = false;
    m_dcmtkLines = dcmtkLines;
    m_pFile = std::move(file);
    m_path = pathText;
    LxDicomTextAddFile(m_pFile->getDataset(), m_path);
    return true;
}

void LxDICOMFile::Close()
{
    Access access(*this);
    _Release();
}

LxDICOMFile* LxDICOMFile::OpenFile(const wchar_t* path, LxOpenRefusal* refusal)
{
    auto file = std::make_unique<LxDICOMFile>();
    if (!file->Open(path, refusal))
        return nullptr;
    return file.release();
}

namespace
{
thread_local LxDICOMFile::Reuse* t_reuse = nullptr;
} // namespace

LxDICOMFile::CancelScope::CancelScope(ILxOperationCanceller* canceller) : m_outer(t_canceller)
{
    t_canceller = canceller;
}

LxDICOMFile::CancelScope::~CancelScope()
{
    t_canceller = m_outer;
}

bool LxDICOMFile::CancelScope::IsCancelled()
{
    return ReadsCancelled(t_canceller);
}

LxDICOMFile::Reuse::Reuse(std::vector<std::unique_ptr<LxDICOMFile>> files) : m_files(std::move(files)), m_outer(t_reuse)
{
    t_reuse = this;
}

LxDICOMFile::Reuse::~Reuse()
{
    t_reuse = m_outer;
}

std::unique_ptr<LxDICOMFile> LxDICOMFile::Reuse::Take(const wxString& path)
{
    // The paths mostly come in the order of the files: the search starts after the last one taken.
    for (std::size_t k = 0; k < m_files.size(); ++k)
    {
        const std::size_t i = (m_next + k) % m_files.size();
        if (m_files[i] && m_files[i]->GetPath() == path)
        {
            m_next = i + 1;
            return std::move(m_files[i]);
        }
    }
    return m_outer != nullptr ? m_outer->Take(path) : nullptr;
}

std::vector<std::unique_ptr<LxDICOMFile>> LxDICOMFile::OpenFiles(
    const std::vector<wxString>& paths, const std::function<bool(std::size_t, LxDICOMFile&)>& keep,
    const std::function<void(std::size_t)>& done, LxOpenRefusals* refusals)
{
    std::vector<std::unique_ptr<LxDICOMFile>> files(paths.size());
    if (refusals != nullptr)
        refusals->assign(paths.size(), LxOpenRefusal());
    if (t_reuse != nullptr)
        for (std::size_t i = 0; i < paths.size(); ++i)
            files[i] = t_reuse->Take(paths[i]);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    ILxOperationCanceller* const canceller = t_canceller;
    const auto work = [&]() noexcept {
        for (std::size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1))
        {
            if (ReadsCancelled(canceller))
            {
                files[i].reset();
                continue; // the rest is not read either
            }
            try
            {
                if (!files[i])
                    files[i].reset(LxDICOMFile::OpenFile(paths[i].wc_str(),
                                                         refusals != nullptr ? &(*refusals)[i] : nullptr));
                if (files[i] && keep && !keep(i, *files[i]))
                    files[i].reset();
            }
            catch (const std::exception& error)
            {
                files[i].reset();
                const wxString why = wxString::FromUTF8(error.what());
                LxLog::Instance()->ReportWarning(L"Cannot read the file \"%s\": %s", paths[i].wc_str(), why.wc_str());
                if (refusals != nullptr)
                    (*refusals)[i] = LxOpenRefusal{paths[i], why, true};
            }
            if (done)
                done(finished.fetch_add(1) + 1);
        }
    };
    // A thread for every eight files, at most one per core and at most eight.
    const std::size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    const std::size_t wanted = std::min(cores, paths.size() / 8);
    const std::size_t helpers = wanted > 1 ? wanted - 1 : 0;
    std::vector<std::thread> threads;
    try
    {
        for (std::size_t k = 0; k < helpers; ++k)
            threads.emplace_back([&work, canceller] {
                const LxThreadFaultStack faultStack; // a fault here still leaves its log line
                const CancelScope cancel(canceller);
                work();
            });
    }
    catch (const std::system_error&)
    {
        // Fewer helpers than wished: the calling thread reads the rest.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return files;
}

DcmDataset* LxDICOMFile::GetDataset() const
{
    return m_pFile != nullptr ? m_pFile->getDataset() : nullptr;
}

bool LxDICOMFile::GetString(const DcmTagKey& tag, wxString& text, STRING_FORMAT format)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad())
        return false;
    if (format != FORMAT_RAW)
        return DCMTKUtils::ConvertValueToString(element, text, false);
    wxString value;
    if (!LxDicomFirstValue(*element, value))
        return false;
    text = value;
    return true;
}

wxString LxDICOMFile::GetSeriesUID()
{
    wxString uid;
    GetString(DCM_SeriesInstanceUID, uid, FORMAT_RAW);
    return uid;
}

bool LxDICOMFile::GetIntTagValue(const DcmTagKey& tag, long& value, int pos)
{
    Access access(*this);
    value = -1;
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || pos < 0 || dataset->findAndGetElement(tag, element, OFFalse).bad())
        return false;
    const unsigned long index = static_cast<unsigned long>(pos);
    if (Uint16 u16 = 0; element->getUint16(u16, index).good())
        value = u16;
    else if (Sint16 s16 = 0; element->getSint16(s16, index).good())
        value = s16;
    else if (Uint32 u32 = 0; element->getUint32(u32, index).good())
        value = static_cast<long>(u32);
    else if (Sint32 s32 = 0; element->getSint32(s32, index).good())
        value = s32;
    else
        return false;
    return true;
}

bool LxDICOMFile::GetDblTagValue(const DcmTagKey& tag, double& value)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    Float64 number = 0.0;
    if (dataset == nullptr || dataset->findAndGetFloat64(tag, number, 0, OFTrue).bad())
    {
        value = -1.0;
        return false;
    }
    value = number;
    return true;
}

bool LxDICOMFile::GetDblVector(const DcmTagKey& tag, LxTuple4D<double>& vector, unsigned start, unsigned count)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad())
        return false;
    const unsigned long multiplicity = element->getVM();
    if (multiplicity < static_cast<unsigned long>(start) + count)
        return false;
    unsigned read = 0;
    for (; read < count && read < 4 && start + read < multiplicity; ++read)
    {
        Float64 number = 0.0;
        if (element->getFloat64(number, start + read).bad())
            return false;
        vector[static_cast<int>(read)] = number;
    }
    return read == count;
}

bool LxDICOMFile::HasElement(const DcmTagKey& tag)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    return dataset != nullptr && dataset->tagExists(tag, OFFalse);
}

std::uint64_t LxDICOMFile::GetElementLength(const DcmTagKey& tag)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad() || element == nullptr)
        return 0;
    return element->getLength();
}

bool LxDICOMFile::GetNumericValues(const DcmTagKey& tag, wxString& vr, std::vector<double>& values)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad() || element == nullptr)
        return false;
    const DcmEVR kind = element->ident();
    if (kind != EVR_DS && kind != EVR_FD && kind != EVR_US)
        return false;
    std::vector<double> read;
    const unsigned long multiplicity = element->getVM();
    for (unsigned long i = 0; i < multiplicity; ++i)
    {
        if (kind == EVR_US)
        {
            Uint16 value = 0;
            if (element->getUint16(value, i).bad())
                return false;
            read.push_back(value);
        }
        else
        {
            Float64 value = 0.0;
            if (element->getFloat64(value, i).bad())
                return false;
            read.push_back(value);
        }
    }
    vr = wxString::FromAscii(DcmVR(kind).getVRName());
    values.swap(read);
    return true;
}

LxTuple4D<int> LxDICOMFile::GetExtentPX()
{
    Access access(*this);
    long columns = 0;
    long rows = 0;
    long frames = 0;
    if (!GetIntTagValue(DCM_Columns, columns, 0) || !GetIntTagValue(DCM_Rows, rows, 0))
        return LxTuple4D<int>(0, 0, 0, 0);
    if (!GetIntTagValue(DCM_NumberOfFrames, frames, 0) || frames < 1)
        frames = 1;
    return LxTuple4D<int>(static_cast<int>(columns), static_cast<int>(rows), static_cast<int>(frames), 1);
}

bool LxDICOMFile::CheckDeclaredPixelSize(wxString& reason)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    long rows = 0;
    long columns = 0;
    if (dataset == nullptr || dataset->findAndGetElement(DCM_PixelData, element, OFFalse).bad() ||
        element == nullptr || !GetIntTagValue(DCM_Rows, rows, 0) || !GetIntTagValue(DCM_Columns, columns, 0))
        return true;
    if (rows < 1 || rows > kMaxSide || columns < 1 || columns > kMaxSide)
    {
        reason = LxFormat(L"the header declares %ld × %ld pixels, where Rows and Columns hold 1 to %ld", columns,
                          rows, kMaxSide);
        return false;
    }
    long long frames = 1;
    if (!DeclaredFrames(*dataset, frames))
    {
        wxString text;
        GetString(DCM_NumberOfFrames, text, FORMAT_RAW);
        reason = LxFormat(L"the header declares %s frames", text.wc_str());
        return false;
    }
    long samples = 1;
    if (!GetIntTagValue(DCM_SamplesPerPixel, samples, 0) || samples < 1)
        samples = 1;
    long bits = 8;
    if (!GetIntTagValue(DCM_BitsAllocated, bits, 0) || bits < 1)
        bits = 8;
    using Wide = unsigned __int128;
    const Wide declaredBits = Wide(frames) * Wide(rows) * Wide(columns) * Wide(samples) * Wide(bits);
    const auto describe = [&](std::uint64_t held, const wchar_t* unit) {
        return LxFormat(L"the header declares %lld frames of %ld × %ld pixels, %ld samples of %ld bits, where the "
                        L"pixel data holds %llu %s",
                        frames, columns, rows, samples, bits, static_cast<unsigned long long>(held), unit);
    };

    DcmPixelSequence* fragments = nullptr;
    if (auto* pixelData = dynamic_cast<DcmPixelData*>(element))
    {
        E_TransferSyntax original = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        pixelData->getOriginalRepresentationKey(original, parameter);
        if (DcmXfer(original).isEncapsulated())
            pixelData->getEncapsulatedRepresentation(original, parameter, fragments);
    }
    if (fragments == nullptr)
    {
        // Native: the value's length, which stays in the file until first used.
        const std::uint64_t held = element->getLength();
        if (declaredBits <= Wide(held) * kDeclaredBitsPerHeldByte)
            return true;
        reason = describe(held, L"bytes");
        return false;
    }
    // Every frame starts a fragment of its own; the first item is the offset table.
    const unsigned long count = fragments->card() > 0 ? fragments->card() - 1 : 0;
    if (count == 0 || static_cast<unsigned long long>(frames) > count)
    {
        reason = describe(count, L"fragments");
        return false;
    }
    if ((declaredBits + 7) / 8 > Wide(LxMaxDecodedBytes()))
    {
        reason = LxFormat(L"the header declares more pixel data than can be decoded (%llu bytes)",
                          static_cast<unsigned long long>(LxMaxDecodedBytes()));
        return false;
    }
    return true;
}

bool LxDICOMFile::GetOrigin(LxTuple4D<double>& origin)
{
    Access access(*this);
    const bool result = GetDblVector(DCM_ImagePositionPatient, origin, 0, 3);
    double triggerTime = 0.0;
    if (GetDblTagValue(DCM_TriggerTime, triggerTime))
        origin.t = triggerTime;
    return result;
}

bool LxDICOMFile::GetResolution(LxTuple4D<double>& spacing)
{
    return GetDblVector(DCM_PixelSpacing, spacing, 0, 2);
}

bool LxDICOMFile::GetOrientation(LxTuple4D<double>& row, LxTuple4D<double>& column)
{
    Access access(*this);
    const bool rowRead = GetDblVector(DCM_ImageOrientationPatient, row, 0, 3);
    const bool columnRead = GetDblVector(DCM_ImageOrientationPatient, column, 3, 3);
    return rowRead && columnRead;
}

int LxDICOMFile::GetPixelDataRepresentation()
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(DCM_PixelData, element, OFFalse).bad())
        return EXS_Unknown;
    if (auto* pixelData = dynamic_cast<DcmPixelData*>(element))
        if (const E_TransferSyntax original = CompressedOriginal(*pixelData); original != EXS_Unknown)
            return original;
    return dataset->getOriginalXfer();
}

unsigned char* LxDICOMFile::GetPixelData()
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    // A refused decode is not tried again: for a multi-frame file, every frame asks.
    if (dataset == nullptr || m_decodeRefused)
        return nullptr;
    if (m_reloadPixelData && !_ReloadPixelData())
        return nullptr;
    dataset = GetDataset();
    wxString reason;
    if (!_CheckCompressedPixelData(reason))
    {
        _RefuseDecoding(reason);
        return nullptr;
    }
    LxTakeDecodeFailure();
    const PixelLayout declared = ReadPixelLayout(*dataset);
    // A failed decode leaves only the compressed form, which has no array below.
    const OFCondition status = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (status.bad())
    {
        reason = LxTakeDecodeFailure();
        const wxString condition = wxString::FromUTF8(status.text());
        _RefuseDecoding(reason.empty() ? condition : condition + L": " + reason);
        return nullptr;
    }
    // A codec sizes its output by the header and then writes what it decoded into
    // the header: a damaged header is seen only here.
    const PixelLayout decoded = ReadPixelLayout(*dataset);
    if (decoded != declared)
    {
        _RefuseDecoding(LxFormat(L"the decoded pixel data has %s where the header declares %s",
                                 decoded.Text().wc_str(), declared.Text().wc_str()));
        FreePixelData();
        return nullptr;
    }
    return static_cast<unsigned char*>(_GetArray(DCM_PixelData));
}

bool LxDICOMFile::ReadPixelBytes(std::uint64_t offset, std::uint64_t size, void* target)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || target == nullptr || m_reloadPixelData ||
        dataset->findAndGetElement(DCM_PixelData, element, OFFalse).bad() || element == nullptr)
        return false;
    const DcmXfer syntax(dataset->getOriginalXfer());
    if (syntax.isEncapsulated() || syntax.getByteOrder() != EBO_LittleEndian)
        return false;
    // Only the value as stored: a decoded copy of compressed data is not it.
    if (auto* pixelData = dynamic_cast<DcmPixelData*>(element); pixelData && CompressedOriginal(*pixelData) != EXS_Unknown)
        return false;
    const std::uint64_t length = element->getLength();
    if (size == 0 || offset > length || size > length - offset)
        return false;
    return element->getPartialValue(target, Uint32(offset), Uint32(size), nullptr, EBO_LittleEndian).good();
}

bool LxDICOMFile::_CheckCompressedPixelData(wxString& reason)
{
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(DCM_PixelData, element, OFFalse).bad())
        return true;
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    if (pixelData == nullptr || pixelData->hasRepresentation(EXS_LittleEndianExplicit, nullptr))
        return true;
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixelData->getOriginalRepresentationKey(original, parameter);
    if (original == EXS_Unknown || !DcmXfer(original).isEncapsulated())
        return true;
    if (!DcmCodecList::canChangeCoding(original, EXS_LittleEndianExplicit))
    {
        reason = L"no decoder for this transfer syntax is registered";
        return false;
    }
    DcmPixelSequence* sequence = nullptr;
    if (pixelData->getEncapsulatedRepresentation(original, parameter, sequence).bad() || sequence == nullptr)
        return true;
    return LxCheckEncapsulatedFrames(*dataset, *sequence, original, reason);
}

void LxDICOMFile::_RefuseDecoding(const wxString& reason)
{
    // Readers ask again for every slice: one line per opened file is enough.
    if (m_decodeRefused)
        return;
    m_decodeRefused = true;
    const wxString syntax = wxString::FromUTF8(DcmXfer(E_TransferSyntax(GetPixelDataRepresentation())).getXferName());
    LxLog::Instance()->ReportError(L"Cannot decode the pixel data of \"%s\" (%s): %s", m_path.wc_str(),
                                   syntax.wc_str(), reason.wc_str());
}

void LxDICOMFile::FreePixelData()
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(DCM_PixelData, element, OFFalse).bad())
        return;
    if (auto* pixelData = dynamic_cast<DcmPixelData*>(element))
    {
        if (CompressedOriginal(*pixelData) != EXS_Unknown)
        {
            // The compressed original stays; the next GetPixelData decodes again.
            pixelData->removeAllButOriginalRepresentations();
            _CompactFragments(*pixelData);
            return;
        }
        if (DcmXfer(dataset->getOriginalXfer()).isEncapsulated())
        {
            // The codec dropped the compressed original when it decoded: the decoded
            // copy goes, and the next GetPixelData reads the pixel data from the file.
            pixelData->putUint16Array(nullptr, 0);
            m_reloadPixelData = true;
            return;
        }
    }
    // DCMTK 3.6.7 reloads a value dropped by compact() without swapping its
    // bytes again, so big-endian pixel data keeps its memory.
    if (DcmXfer(dataset->getOriginalXfer()).getByteOrder() == EBO_BigEndian)
        return;
    // Frees the value when it can be read from the file again, else keeps it.
    element->compact();
}

bool LxDICOMFile::GetUint8Array(const DcmTagKey& tag, unsigned char*& data)
{
    Access access(*this);
    void* array = _GetArray(tag);
    if (array == nullptr)
        return false;
    data = static_cast<unsigned char*>(array);
    return true;
}

bool LxDICOMFile::GetUint16Array(const DcmTagKey& tag, unsigned short*& data)
{
    Access access(*this);
    void* array = _GetArray(tag);
    if (array == nullptr)
        return false;
    data = static_cast<unsigned short*>(array);
    return true;
}

int LxDICOMFile::GetTagCount()
{
    // Locked although only a count: Close on another thread frees the data set.
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    return dataset != nullptr ? static_cast<int>(dataset->card()) + 1 : 0;
}

bool LxDICOMFile::GetStringByIndex(int index, DcmTagKey& tag, wxString& text)
{
    Access access(*this);
    DcmDataset* dataset = GetDataset();
    if (dataset == nullptr || index < 0)
        return false;
    DcmElement* element = dataset->getElement(static_cast<unsigned long>(index));
    if (element == nullptr)
        return false;
    text.clear();
    DCMTKUtils::ConvertValueToString(element, text, false);
    tag = element->getTag();
    return true;
}

void* LxDICOMFile::_GetArray(const DcmTagKey& tag)
{
    DcmDataset* dataset = GetDataset();
    DcmElement* element = nullptr;
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad())
        return nullptr;
    if (element->getVR() == EVR_OW)
    {
        Uint16* words = nullptr;
        return element->getUint16Array(words).good() ? words : nullptr;
    }
    Uint8* bytes = nullptr;
    return element->getUint8Array(bytes).good() ? bytes : nullptr;
}

void LxDICOMFile::_CompactFragments(DcmPixelData& pixelData)
{
    // Fragments read for a decode leave memory when the file can give them again:
    // the slide has cached the slice, and keeping them would hold the whole
    // compressed series in memory.
    E_TransferSyntax original = EXS_Unknown;
    const DcmRepresentationParameter* parameter = nullptr;
    pixelData.getOriginalRepresentationKey(original, parameter);
    DcmPixelSequence* sequence = nullptr;
    if (pixelData.getEncapsulatedRepresentation(original, parameter, sequence).bad() || sequence == nullptr)
        return;
    for (unsigned long i = 0; i < sequence->card(); ++i)
        if (DcmPixelItem* item = nullptr; sequence->getItem(item, i).good() && item != nullptr)
            item->compact();
}

bool LxDICOMFile::_ReloadPixelData()
{
    // The data set as the file holds it, compressed pixel data and the attributes
    // that describe them; the decode changed both.
    LoadFailure failure;
    std::unique_ptr<DcmFileFormat> file = LoadDataSet(m_path, failure);
    if (!file && failure.cancelled)
        return false; // asked for again later
    if (!file)
    {
        _RefuseDecoding(L"the file cannot be read again: " + failure.reason);
        return false;
    }
    _Release();
    m_pFile = std::move(file);
    LxDicomTextAddFile(m_pFile->getDataset(), m_path);
    return true;
}

void LxDICOMFile::_Release()
{
    m_reloadPixelData = false;
    if (m_pFile == nullptr)
        return;
    LxDicomTextRemoveFile(m_pFile->getDataset());
    m_pFile.reset();
}
