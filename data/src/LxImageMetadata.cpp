/*
 * Provides the default DICOM lookup, which returns null for every slice.
 */
#include "LxImageMetadata.h"

LxDICOMFile* LxImageMetadata::GetDICOMFile(int, int) const { return nullptr; }
