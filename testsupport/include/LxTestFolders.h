#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "LxTestSeries.h"

/// A series filed by the given Patient's Name, Study Instance UID and Series
/// Instance UID, each written as given; an empty text leaves the attribute
/// out of the files. Two slices unless changed; chain further edits through
/// the result's `edit` (they run after these).
LxTestSeries LxTestFiledSeries(const std::string& patientName, const std::string& studyUid,
                               const std::string& seriesUid);

/// Writes entries that a folder scan meets and must skip: a text file
/// ("notes.txt"), an empty file ("empty") and a DICOM file cut in half
/// ("truncated"). Their paths.
std::vector<std::filesystem::path> LxWriteTestBadFiles(const std::filesystem::path& folder);
