#pragma once
#include <boost/intrusive_ptr.hpp>

#include "LxMetadataDoc.h"

class LxDICOMFile;

/// A metadata document filled from the top-level attributes of a DICOM file,
/// sorted by the attribute table into the image-level or the slice-level
/// document. Created empty by New, filled once by Load.
class LxDcmMetadataDoc : public LxMetadataDoc
{
    LX_DECLARE_OBJECT(LxDcmMetadataDoc)

public:
    /// Takes the file's top-level elements of the level `type` asks for
    /// (image-level: the table's image-level rows; slice-level: its other
    /// rows and every attribute outside the table). Holds the file's lock
    /// only while it reads one element. Bulk binary values that are still in
    /// the file (pixel data above all) are not read: their nodes have empty
    /// values. False for a null file or one without elements.
    bool Load(LxDICOMFile* file, LxMetadataDoc::Type type);

private:
    LxDcmMetadataDoc() = default;
    ~LxDcmMetadataDoc() override = default;
};
