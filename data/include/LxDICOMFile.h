#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "LxOpenRefusal.h"
#include "LxTuple.h"

class DcmTagKey;
class DcmDataset;
class DcmFileFormat;
class DcmPixelData;
class ILxOperationCanceller;

/// One DICOM file loaded with DCMTK. The UI thread, the slide's caching
/// thread and render threads share one object: every operation that reads
/// the file holds the file's lock for its whole duration (a recursive mutex).
/// Getters answer their failure value (false, null, -1, EXS_Unknown, empty
/// text) when the file is closed. Plain object, owned by whoever creates it.
class LxDICOMFile
{
public:
    /// How GetString renders a value.
    enum STRING_FORMAT
    {
        /// The first value as stored (normalised), as UTF-8 text.
        FORMAT_RAW = 0,
        /// The display form of DCMTKUtils::ConvertValueToString.
        FORMAT_DISPLAY = 1
    };

    LxDICOMFile();
    /// Waits for the lock, then releases the file.
    ~LxDICOMFile();
    LxDICOMFile(const LxDICOMFile&) = delete;
    LxDICOMFile& operator=(const LxDICOMFile&) = delete;

    /// Loads the file (with or without meta header, values above 4096 bytes
    /// read when first used). Only a regular file is opened (links followed):
    /// a named pipe or a device is refused unopened, so nothing blocks the
    /// caller; a file that has neither the preamble with "DICM" nor a first
    /// element that a data set may start with is refused without being read
    /// further; a file whose sequences nest too deep for DCMTK's reader is
    /// refused before DCMTK reads it. On failure answers false, the object is
    /// as before, and `refusal`, when given, says why ("not a regular file",
    /// "not a DICOM file", ...; empty reason for a cancelled read); a file
    /// marked DICOM that cannot be read (a damaged or truncated one) is logged
    /// as a warning, and the refusal says so. On success a file loaded before
    /// is released.
    bool Open(const wchar_t* path, LxOpenRefusal* refusal = nullptr);
    /// Releases the file; the path stays.
    void Close();
    /// A new object opened on `path`, or null with why in `refusal` (as Open).
    /// The caller owns the result.
    static LxDICOMFile* OpenFile(const wchar_t* path, LxOpenRefusal* refusal = nullptr);
    /// Each path opened as by OpenFile, null where one does not open; several
    /// threads read the headers at once. `keep`, when given, is asked on the
    /// reading thread about each file opened (with its index in `paths`), and
    /// a file it refuses is released at once (null in the result). `done`,
    /// when given, is called on the reading thread as each path is done, with
    /// the number of paths done so far. `refusals`, when given, gets one entry
    /// per path: why it did not open, an empty reason where it did.
    static std::vector<std::unique_ptr<LxDICOMFile>> OpenFiles(
        const std::vector<wxString>& paths, const std::function<bool(std::size_t, LxDICOMFile&)>& keep = {},
        const std::function<void(std::size_t)>& done = {}, LxOpenRefusals* refusals = nullptr);

    /// While it lives, every file that the thread that made it opens (also
    /// through the threads that OpenFiles starts) is read only while
    /// `canceller` does not ask to stop: once it does, the read under way ends
    /// soon and the file does not open, without a log line, and OpenFiles
    /// opens nothing more. A large file is read for minutes otherwise. Scopes
    /// nest; the innermost counts.
    class CancelScope
    {
    public:
        explicit CancelScope(ILxOperationCanceller* canceller);
        ~CancelScope();
        CancelScope(const CancelScope&) = delete;
        CancelScope& operator=(const CancelScope&) = delete;

        /// Whether the reads on the calling thread are asked to stop.
        static bool IsCancelled();

    private:
        ILxOperationCanceller* m_outer;
    };

    /// While it lives, OpenFiles on the thread that made it answers a path
    /// named by one of these opened files with that file (each once) instead
    /// of reading it again; the files not taken go with it.
    class Reuse
    {
    public:
        explicit Reuse(std::vector<std::unique_ptr<LxDICOMFile>> files);
        ~Reuse();
        Reuse(const Reuse&) = delete;
        Reuse& operator=(const Reuse&) = delete;

        /// The file opened on `path`, taken out of the list; null when none is left.
        std::unique_ptr<LxDICOMFile> Take(const wxString& path);

    private:
        std::vector<std::unique_ptr<LxDICOMFile>> m_files;
        std::size_t m_next = 0;
        Reuse* m_outer = nullptr;
    };

    /// The path of the last successful Open. Takes no lock: do not call it
    /// while another thread may Open the object.
    const wxString& GetPath() const { return m_path; }
    /// The file's lock, for callers that walk the data set themselves.
    std::recursive_mutex& GetSynchObject() { return m_lock; }
    /// The loaded data set, null when closed. Takes no lock: use the result
    /// only while holding GetSynchObject().
    DcmDataset* GetDataset() const;

    /// Value of a top-level element as text; false, `text` unchanged, when the
    /// file is closed or the element is missing or unreadable.
    bool GetString(const DcmTagKey& tag, wxString& text, STRING_FORMAT format);
    /// Series Instance UID as stored; empty when missing.
    wxString GetSeriesUID();
    /// Integer value number `pos` of a top-level element, read as US, SS, UL
    /// or SL (IS reads as SL); on failure `value` is -1.
    bool GetIntTagValue(const DcmTagKey& tag, long& value, int pos);
    /// First value as a 64-bit float, searched also inside sequences; on
    /// failure `value` is -1.0.
    bool GetDblTagValue(const DcmTagKey& tag, double& value);

    /// Whether the data set has the element at its top level.
    bool HasElement(const DcmTagKey& tag);
    /// Length in bytes of a top-level element's value (of the decoded pixel data
    /// once GetPixelData decoded it); 0 when the element is missing.
    std::uint64_t GetElementLength(const DcmTagKey& tag);
    /// Every value of a top-level element whose VR is DS, FD or US, with the VR's
    /// name ("DS", "FD" or "US"); false for a missing element, another VR or a
    /// value that cannot be read.
    bool GetNumericValues(const DcmTagKey& tag, wxString& vr, std::vector<double>& values);

    /// (Columns, Rows, frames, 1), frames at least 1; (0, 0, 0, 0) without
    /// Columns or Rows. Believe it only after CheckDeclaredPixelSize.
    LxTuple4D<int> GetExtentPX();
    /// Whether the pixel data that the header declares (Rows, Columns, Number
    /// of Frames, Samples per Pixel, Bits Allocated) can be what the file
    /// holds, before anything is sized from it: Rows and Columns 1 to 65535,
    /// a frame count within int, native pixel data of at least half the
    /// declared length, encapsulated pixel data with a fragment for every
    /// frame and no more than a decoder may be asked for. False, with why in
    /// `reason`, when it cannot; true without Pixel Data, Rows or Columns
    /// (which callers refuse for themselves).
    bool CheckDeclaredPixelSize(wxString& reason);
    /// x, y, z from Image Position (Patient); t from Trigger Time when it can
    /// be read, whatever the position gave. Answers the position's result.
    bool GetOrigin(LxTuple4D<double>& origin);
    /// x and y from Pixel Spacing (row spacing, column spacing as stored).
    bool GetResolution(LxTuple4D<double>& spacing);
    /// Image Orientation (Patient) values 0-2 into `row`, 3-5 into `column`.
    bool GetOrientation(LxTuple4D<double>& row, LxTuple4D<double>& column);

    /// DCMTK's E_TransferSyntax of the stored Pixel Data, as an int (compare
    /// with the EXS_ names); EXS_Unknown when closed or without Pixel Data.
    int GetPixelDataRepresentation();
    /// Uncompressed little-endian pixel data, decoded here when the file is
    /// compressed (by the codecs registered in DCMTK); null on failure. A
    /// refused decode is logged once, naming the file and why, and is not tried
    /// again until the file is opened again. The memory belongs to the file and
    /// stays valid until FreePixelData, Close, Open or destruction.
    unsigned char* GetPixelData();
    /// Copies `size` bytes at `offset` of uncompressed little-endian pixel data
    /// into `target`, from the file without loading the whole value (or from
    /// memory when it is loaded); false, nothing promised of `target`, when
    /// the pixel data is compressed, big-endian, shorter or unreadable.
    bool ReadPixelBytes(std::uint64_t offset, std::uint64_t size, void* target);
    /// Releases the memory of decoded or loaded pixel data; a later
    /// GetPixelData decodes or reads it again.
    void FreePixelData();

    /// The array of a top-level element: 16-bit when its VR is OW, else
    /// 8-bit (both names do the same). Valid as GetPixelData's memory.
    bool GetUint8Array(const DcmTagKey& tag, unsigned char*& data);
    bool GetUint16Array(const DcmTagKey& tag, unsigned short*& data);

    /// One more than the number of top-level elements; 0 when closed.
    int GetTagCount();
    /// Tag and display text of the top-level element at `index`; false when
    /// there is no such element.
    bool GetStringByIndex(int index, DcmTagKey& tag, wxString& text);

protected:
    /// Values start to start + count - 1 of a top-level element into the
    /// first components of `vector` (at most four); false, nothing written,
    /// when the element is missing or has fewer values.
    bool GetDblVector(const DcmTagKey& tag, LxTuple4D<double>& vector, unsigned start, unsigned count);

private:
    friend class LxDcmtkLogScope;
    /// The file's lock, with DCMTK's messages on the thread counted for the file.
    class Access;

    void* _GetArray(const DcmTagKey& tag);
    void _Release();
    bool _CheckCompressedPixelData(wxString& reason);
    /// Logs why the pixel data cannot be decoded, once, and refuses every later
    /// GetPixelData until the file is opened again.
    void _RefuseDecoding(const wxString& reason);
    void _CompactFragments(DcmPixelData& pixelData);
    bool _ReloadPixelData();

    wxString m_path;
    std::unique_ptr<DcmFileFormat> m_pFile;
    std::recursive_mutex m_lock;
    bool m_decodeRefused = false;
    /// DCMTK's messages about this file so far; at most a few reach the log.
    int m_dcmtkLines = 0;
    /// The decoded copy was given back and the codec had dropped the compressed
    /// original: the pixel data must be read from the file again.
    bool m_reloadPixelData = false;
};
