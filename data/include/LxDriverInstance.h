#pragma once
#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "EOrientation.h"
#include "LxMetadataDoc.h"
#include "LxObject.h"
#include "LxPhotometric.h"
#include "LxTuple.h"

class ILxOperationCanceller;
class ILxProgress;
class LxDriver;
class LxImageProperties;

/// What GetMetaContainer hands out; other values give null.
enum MetaContainerTypes : int
{
    /// The LxDICOMFile of the slice at the given position.
    MetaContainerDICOMFile = 1
};

/// A driver's view of one opened image: its files, geometry and pixel reading.
/// Shared through boost::intrusive_ptr by the slide, the image handler and the
/// driver manager; the last release deletes the instance and closes its files.
class LxDriverInstance : public LxObject
{
protected:
    virtual bool IsFileOpened() const = 0;
    virtual const wxString& GetImageHash() const = 0;

public:
    /// Closes the image's files; answers false here.
    virtual bool Close() { return false; }
    /// The slice's pixels as stored in memory, or null.
    virtual unsigned char* GetSliceDataPtr(int z, int t) = 0;
    /// Slice (z, t) converted into `buffer`, which holds `size` bytes.
    virtual bool ReadSlice(int z, int t, void* buffer, int size) = 0;
    virtual bool GetImageItemOrigin(int item, LxTuple4D<double>& position) const = 0;
    virtual bool GetImageItemOriginPX(int item, LxTuple4D<int>& position) const = 0;
    virtual int GetImageItemIndex(int z, int t) const = 0;
    virtual bool IsVolume() const = 0;
    virtual bool Is3D() const = 0;
    virtual const LxImageProperties* GetProperties() = 0;
    virtual int GetImageItemCount() const = 0;
    virtual int GetCapabilities() = 0;
    /// One plane at `position` into `buffer`; `canceller` and `progress` may be null.
    virtual bool ReadPlaneToBuf(EOrientation orientation, LxTuple4D<int> position, void* buffer,
                                ILxOperationCanceller* canceller, ILxProgress* progress) = 0;
    virtual void* GetMetaContainer(MetaContainerTypes type, LxTuple4D<int> position) = 0;
    /// Slice-level metadata of (z, t); z < 0 asks for the image-level document.
    virtual boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int z, int t) = 0;
    /// GetSliceMetadata(-1, -1) here.
    virtual boost::intrusive_ptr<const LxMetadataDoc> GetImageMetadata();
    /// The file that holds slice (z, t).
    virtual wxString GetSliceURI(int z, int t) const = 0;
    virtual wxString GetCompressionDescription() const = 0;
    /// How stored grey values are meant to be seen, decided once when the image
    /// is opened; unknown here.
    virtual LxPhotometric GetPhotometric() const { return LxPhotometricUnknown; }
    /// Why no slice of the image can be read, in words for the user; empty
    /// while nothing is known against its slices. Any thread.
    virtual wxString GetUnreadableReason() const { return wxString(); }
    /// The driver that made the instance; not owned, null until set.
    virtual LxDriver* GetOwnerDriver() const { return m_ownerDriver; }
    virtual void SetOwnerDriver(LxDriver* driver) { m_ownerDriver = driver; }

protected:
    LxDriverInstance() = default;
    /// Copies the owner driver.
    LxDriverInstance(const LxDriverInstance&) = default;
    LxDriverInstance& operator=(const LxDriverInstance&) = default;
    ~LxDriverInstance() override = default;

private:
    LxDriver* m_ownerDriver = nullptr;
};
