#pragma once

#include "LxCode.h"
#include "LxDateTime.h"

class DcmTagKey;
class LxDICOMFile;

/// Date and time helpers over DICOM files.
class LxDICOMUtilities
{
public:
    /// `result` from a date and a time attribute of `file`. Code 2 (result
    /// untouched) for a null file or a missing or empty date; code 1 with
    /// "Unknown date format (<path>)" for a date that is neither eight
    /// characters nor ten with separators (the date is then 1900-01-01);
    /// else code 0. The time is 00:00 when it is missing or unreadable.
    /// `result` is invalid when the parts form no date.
    static LxCode ConvertTime(LxDICOMFile* file, DcmTagKey dateTag, DcmTagKey timeTag, LxDateTime& result);
};
