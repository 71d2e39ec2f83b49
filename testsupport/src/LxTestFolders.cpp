/*
 * Helpers for tests that scan folders: a two-slice series with a chosen patient name and UIDs, and
 * a set of files that are not readable DICOM.
 */
#include "LxTestFolders.h"

#include <fstream>
#include <iterator>

LxTestSeries LxTestFiledSeries(const std::string& patientName, const std::string& studyUid,
                               const std::string& seriesUid)
{
    LxTestSeries series;
    series.slices = 2;
    series.studyUid = studyUid;
    series.seriesUid = seriesUid;
    // An empty string removes the tag instead of setting it, so tests can write files that lack a
    // patient name or either UID.
    series.edit = [patientName, studyUid, seriesUid](LxTestDicom& file, int) {
        const auto setOrRemove = [&file](const DcmTagKey& tag, const std::string& value) {
            if (value.empty())
                file.Remove(tag);
            else
                file.Set(tag, value);
        };
        setOrRemove(DCM_PatientName, patientName);
        setOrRemove(DCM_StudyInstanceUID, studyUid);
        setOrRemove(DCM_SeriesInstanceUID, seriesUid);
    };
    return series;
}

// Writes a plain text file, a zero-byte file and a valid DICOM file cut to half its length, and
// returns their three paths in that order.
std::vector<std::filesystem::path> LxWriteTestBadFiles(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = folder / "notes.txt";
    std::ofstream(text) << "not a DICOM file\n";
    const std::filesystem::path empty = folder / "empty";
    std::ofstream{empty};

    const std::filesystem::path truncated = folder / "truncated";
    LxTestDicom dicom;
    dicom.SetPixels({});
    dicom.Save(truncated);
    std::string bytes;
    {
        std::ifstream in(truncated, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bytes.resize(bytes.size() / 2);
    std::ofstream(truncated, std::ios::binary | std::ios::trunc) << bytes;
    return {text, empty, truncated};
}
