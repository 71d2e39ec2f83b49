#pragma once
#include "LxObject.h"

class LxDriverInstance;
class LxDICOMFile;

/// A small object naming the driver instance of an image. The driver instance is not
/// owned and must outlive this object.
class LxImageMetadata : public LxObject
{
    LX_DECLARE_OBJECT(LxImageMetadata)

public:
    void SetDriverInstance(LxDriverInstance* instance) { m_driverInstance = instance; }
    /// Always null.
    LxDICOMFile* GetDICOMFile(int z, int t) const;

protected:
    LxImageMetadata() = default;

private:
    LxDriverInstance* m_driverInstance = nullptr;
};
