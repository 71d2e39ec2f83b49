#pragma once
// What the rendering benchmarks show: a 12-bit CT-like 512 × 512 series written
// once into a scratch folder with LxTestSupport and opened as a project.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDataLibrary.h"
#include "LxOptions.h"
#include "LxProject.h"
#include "LxSliceLoc.h"
#include "LxTestSeries.h"

/// Side of the series' slices.
constexpr int kBenchSliceSide = 512;

/// Structure in both directions; slice s shifted by 50·s.
inline long LxBenchPixel(int slice, int x, int y)
{
    return (x * 7 + y * 13 + (x * y) % 97 + 50 * slice) % 4096;
}

/// The series of `slices` slices, opened as a project; its folder goes with it.
class LxBenchScene
{
public:
    LxBenchScene(int slices, const std::string& name)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("velmora-" + name + "-bench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_folder);
        LxDataInitialize();
        LxOptions::Instance()->SetTempDir(wxString::FromUTF8(m_folder.string()));
        LxTestSeries series;
        series.slices = slices;
        series.format.columns = kBenchSliceSide;
        series.format.rows = kBenchSliceSide;
        series.format.bitsStored = 12;
        series.pixels = [](int frame, int x, int y, int) { return LxBenchPixel(frame, x, y); };
        m_paths = LxWriteTestSeries(m_folder / "ct", series);
        std::vector<wxString> paths;
        for (const std::filesystem::path& path : m_paths)
            paths.push_back(wxString::FromUTF8(path.string()));
        m_project = LxProject::New();
        if (!m_project->LoadProject(paths, LxOpenFiles, wxString::FromUTF8(m_folder.string()).wc_str(), nullptr))
            m_project.reset();
    }
    ~LxBenchScene()
    {
        m_project.reset();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    LxBenchScene(const LxBenchScene&) = delete;
    LxBenchScene& operator=(const LxBenchScene&) = delete;

    /// Null when the series did not open.
    const boost::intrusive_ptr<LxProject>& Project() const { return m_project; }
    const std::filesystem::path& File(int slice) const { return m_paths[std::size_t(slice)]; }
    int Slices() const { return static_cast<int>(m_paths.size()); }
    /// The axial location of a slice of the series.
    LxSliceLoc Location(int slice) const
    {
        LxSliceLoc loc;
        m_project->GetSliceLoc(m_project->GetImage(0), XY, slice, 0, loc);
        return loc;
    }

private:
    std::filesystem::path m_folder;
    std::vector<std::filesystem::path> m_paths;
    boost::intrusive_ptr<LxProject> m_project;
};
