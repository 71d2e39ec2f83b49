#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDICOMFile.h"
#include "LxDriverInstance.h"
#include "LxImageProperties.h"
#include "LxTuple.h"

class LxDcmMetadataDoc;

/// One image made of the DICOM files of a series that agree in size, pixel
/// spacing and orientation: the files in slice order, the geometry derived
/// from them, and slice reading with palette and YCbCr colour turned into RGB.
///
/// The driver builds an instance on the opening thread (Add, sort, derive)
/// before any reader exists; afterwards ReadSlice, GetSliceDataPtr,
/// ReadPlaneToBuf and the metadata getters may run on any thread. Every file
/// access holds that file's lock; the metadata caches have the instance's own
/// lock. The instance owns its files and deletes them in Close.
class LxDICOMDriverInstance : public LxDriverInstance
{
    LX_DECLARE_OBJECT(LxDICOMDriverInstance)

public:
    /// One DICOM file of the image.
    struct OpenedFileRec
    {
        wxString path;
        std::unique_ptr<LxDICOMFile> file;
        /// Image Position (Patient) and, as t, Trigger Time when it can be read;
        /// all four 0 when the position cannot be read.
        LxTuple4D<double> position;
        /// (0, 0, slice index of the file's first frame, time index).
        LxTuple4D<int> itemOrigin;
        /// The file's (columns, rows, frames, 1).
        LxTuple4D<int> extent;
        /// Set once the file's pixel memory was handed out by GetSliceDataPtr:
        /// from then on it stays until Close. Guarded by the file's lock.
        bool pixelDataShared = false;
        /// The file's pixel data was found shorter than its frames and the log
        /// says so. Guarded by the file's lock.
        bool shortfallReported = false;
    };

    bool Close() override;
    /// The start of slice (z, t) in its file's decoded pixel data, for images
    /// whose stored pixels are the slice as described (monochrome and RGB);
    /// null otherwise, and when the data is missing or does not hold the whole
    /// frame (pixel data shorter than the file's frames is logged once). A
    /// slice inside the extent whose file is missing (a hole in a series of
    /// several time frames) is an empty slice of zeros. The memory stays valid
    /// until Close.
    unsigned char* GetSliceDataPtr(int z, int t) override;
    /// Slice (z, t) as described by GetProperties: palette colour and YCbCr
    /// become RGB; zeros for a slice inside the extent whose file is missing.
    /// False when `size` is smaller than the slice, when the slice lies
    /// outside the extent, and when its pixel data cannot be decoded, has
    /// another layout or does not hold the whole frame; the frames that short
    /// pixel data does hold are read.
    bool ReadSlice(int z, int t, void* buffer, int size) override;
    /// The position of file record `item`.
    bool GetImageItemOrigin(int item, LxTuple4D<double>& position) const override;
    /// (0, 0, z, t) of image item `item`, items counted through the files'
    /// frames in slice order.
    bool GetImageItemOriginPX(int item, LxTuple4D<int>& position) const override;
    /// The image item of slice (z, t): the inverse of GetImageItemOriginPX; -1 when none.
    int GetImageItemIndex(int z, int t) const override;
    bool IsVolume() const override;
    bool Is3D() const override { return m_3D; }
    const LxImageProperties* GetProperties() override { return &m_properties; }
    /// The items the files hold: Z × T less the slices whose file is missing.
    int GetImageItemCount() const override;
    int GetCapabilities() override { return 0xFFFF; }
    /// XY: slice (z, t) as ReadSlice gives it. XZ and YZ: row y or column x of
    /// every slice of time frame t, last slice first, one destination plane of
    /// X × Z or Y × Z elements per channel (planar or single-channel images).
    bool ReadPlaneToBuf(EOrientation orientation, LxTuple4D<int> position, void* buffer,
                        ILxOperationCanceller* canceller, ILxProgress* progress) override;
    /// MetaContainerDICOMFile: the LxDICOMFile of slice (z, t), owned by the instance.
    void* GetMetaContainer(MetaContainerTypes type, LxTuple4D<int> position) override;
    /// Loaded once and cached; null when the slice has no file or loading fails.
    boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int z, int t) override;
    /// The path of the file that holds slice (z, t); empty when none does.
    wxString GetSliceURI(int z, int t) const override;
    /// "None", "Jpeg", "RLE", "JPEGLS Lossless", "JPEGLS Lossy", "JPEG 2000
    /// Lossless" or "JPEG 2000 Lossy" for the first file's stored pixel data;
    /// empty for other transfer syntaxes.
    wxString GetCompressionDescription() const override;
    /// The first file's Photometric Interpretation; unknown for a term that is not DICOM's.
    LxPhotometric GetPhotometric() const override { return m_photometric; }
    /// An unsupported Bits Allocated or colour space, a missing Bits Allocated
    /// or Photometric Interpretation, palette tables that cannot be read.
    wxString GetUnreadableReason() const override;

    /// Whether slice (0, 0) has readable pixel data.
    virtual bool IsDataAvailable();

protected:
    bool IsFileOpened() const override { return !m_files.empty(); }
    /// "<first file's path>_<number of files>"; "?" before the geometry is derived.
    const wxString& GetImageHash() const override { return m_imageHash; }

    /// Whether `file` has the first file's Series Instance UID (ignoring case)
    /// and the same Rows, Columns, Pixel Spacing and Image Orientation (Patient).
    bool IsDICOMFileBelong(LxDICOMFile* file);
    /// Appends a record for `file`, which the instance then owns. Answers false.
    bool Add(LxDICOMFile* file);
    int GetFilesCount() const { return static_cast<int>(m_files.size()); }
    /// The first record in slice order that holds slice (z, t); null when none.
    OpenedFileRec* GetFileRec(int z, int t);
    const OpenedFileRec* GetFileRec(int z, int t) const;
    /// The record that holds image item `item` and its first item number in `first`.
    const OpenedFileRec* FindImageItem(int item, int& first) const;
    /// Stable sort of the records by trigger time, then by position along the
    /// slice normal (row × column direction).
    void _sortOpenedFiles();
    /// Derives the properties, slice and time indices, colour model and image
    /// hash from the records in their current order.
    bool _updateImageProperties();
    /// Raises "Trying to access not opened driver" without records.
    void _verifyDriverState() const;

private:
    friend class LxDICOMDriver;
    friend class LxDICOMDriverInstanceTestAccess;

    /// How stored pixels become the described slice.
    enum ColorModel : unsigned
    {
        ColorUnsupported = 0,
        ColorMonochrome = 1,
        ColorRGB = 2,
        ColorPalette = 3,
        ColorYCbCr = 4,
        ColorYBRFull = 5,
        ColorYBRFull422 = 6
    };

    /// How the records lie along the slice axis and in time.
    struct SliceLayout
    {
        /// Z: slices, counting each file's frames.
        int depth = 0;
        /// T: time frames.
        int frames = 1;
        /// Millimetres between neighbouring slices.
        double sliceSpacing = 1.0;
    };

    LxDICOMDriverInstance();
    ~LxDICOMDriverInstance() override;

    // The steps of _updateImageProperties.
    /// Whether the first record has a file with a usable extent and sample count; logs why not.
    bool _HasUsableFirstFile() const;
    /// Why the file's Samples per Pixel (1 when missing) is not the count its
    /// Photometric Interpretation has; empty when it is.
    static wxString _CheckSampleCount(LxDICOMFile& file);
    /// Gives every record its slice and time index; sets the 3-D flag.
    SliceLayout _ArrangeSlices(const LxImageOrientation& orientation);
    /// Origin (the corner of the first voxel), spacing and orientation.
    void _DeriveGeometry(LxDICOMFile& f0, const LxImageOrientation& orientation, double sliceSpacing);
    /// Element type, rescale, colour model and channel layout; the channel count.
    int _DeriveFormat(LxDICOMFile& f0, const wxString& path);
    /// Channel count and names, then the extent (whose strides follow the layout).
    void _SetExtentAndChannels(int channels, const LxTuple4D<int>& extent);

    size_t _OutputSliceBytes() const;
    /// Slice (z, t) lies inside the extent and no file holds it.
    bool _IsMissingSlice(int z, int t) const;
    /// One slice of zeros, allocated on first use and kept until destruction.
    unsigned char* _EmptySlice();
    size_t _StoredFrameBytes() const;
    // Both with the record's file lock held.
    int _StoredFrameIndex(OpenedFileRec& record, int z);
    bool _ReadStoredSliceDirectly(OpenedFileRec& record, int z, void* buffer);
    const unsigned char* _GetStoredSlice(OpenedFileRec& record, int z);
    /// Whether pixel data of `length` bytes holds the whole of `frame`; pixel
    /// data shorter than the file's frames is logged once per file.
    bool _HoldsFrame(OpenedFileRec& record, int frame, size_t length, size_t frameBytes);
    bool _ConvertSlice(OpenedFileRec& record, const unsigned char* source, unsigned char* target);
    bool _ConvertPalette(OpenedFileRec& record, const unsigned char* source, unsigned char* target);
    /// Keeps why the image cannot be read (empty: nothing known); a new
    /// reason is logged once as a warning naming `path`, unless `logged` says
    /// it was told already.
    void _SetUnreadable(const wxString& reason, const wxString& path, bool logged = false);

    LxImageProperties m_properties;
    std::vector<OpenedFileRec> m_files;
    std::map<std::pair<int, int>, boost::intrusive_ptr<LxDcmMetadataDoc>> m_sliceMetadata;
    boost::intrusive_ptr<LxDcmMetadataDoc> m_imageMetadata;
    /// Guards the two metadata caches; never held while a file's lock is taken.
    std::mutex m_metadataLock;
    unsigned m_colorModel = ColorUnsupported;
    LxPhotometric m_photometric = LxPhotometricUnknown;
    wxString m_imageHash = L"?";
    bool m_3D = false;
    /// Bits Allocated and Samples per Pixel of the first file; 0 when unknown.
    long m_bitsAllocated = 0;
    long m_storedSamples = 0;
    long m_pixelRepresentation = 0;
    bool m_colorSpaceReported = false;
    /// The slice of missing files; guarded by m_emptySliceLock.
    std::vector<unsigned char> m_emptySlice;
    std::mutex m_emptySliceLock;
    bool m_bitsReported = false;
    /// A palette of another entry size than 8 or 16 bits was reported; read from any reader.
    std::atomic<bool> m_paletteBitsReported{false};
    mutable std::mutex m_unreadableLock; // guards the two below
    wxString m_unreadable;
    bool m_unreadableReported = false;
};
