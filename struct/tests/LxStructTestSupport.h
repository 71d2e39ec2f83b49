#pragma once
#include <cmath>
#include <filesystem>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>
#include <wx/string.h>

#include "LxCoordinateConverter.h"
#include "LxDataMaster.h"
#include "LxImageHandler.h"
#include "LxOptions.h"
#include "LxProject.h"
#include "LxTestFiles.h"
#include "LxTestFolder.h"

/// The plane z = planeZ seen at `scale` window pixels per millimetre, turned
/// by `turn` radians (clockwise on screen) about the world origin, which lies
/// at window point `origin`; slice pixels are millimetres. With `fails`
/// every conversion that can fail does.
class LxFakeConverter : public LxCoordinateConverter
{
public:
    double scale = 1.0;
    LxTuple2D<double> origin;
    double planeZ = 0.0;
    double turn = 0.0;
    bool fails = false;

    bool WndToWorld(const LxTuple2D<double>& wnd, LxTuple4D<double>& world) const override
    {
        LxTuple2D<double> slice;
        WndToSlice(wnd, slice);
        world = LxTuple4D<double>(slice.x, slice.y, planeZ, 0.0);
        return !fails;
    }
    bool WorldToWnd(const LxTuple4D<double>& world, LxTuple2D<double>& wnd) const override
    {
        SliceToWnd(LxTuple2D<double>(world.x, world.y), wnd);
        return !fails;
    }
    void WndToScene(const LxTuple2D<double>& wnd, LxTuple2D<double>& scene) const override { scene = wnd; }
    void SceneToWnd(const LxTuple2D<double>& scene, LxTuple2D<double>& wnd) const override { wnd = scene; }
    void WndToSlice(const LxTuple2D<double>& wnd, LxTuple2D<double>& slice) const override
    {
        const double x = wnd.x - origin.x;
        const double y = wnd.y - origin.y;
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        slice = LxTuple2D<double>((c * x + s * y) / scale, (c * y - s * x) / scale);
    }
    void SliceToWnd(const LxTuple2D<double>& slice, LxTuple2D<double>& wnd) const override
    {
        const double c = std::cos(turn);
        const double s = std::sin(turn);
        wnd = LxTuple2D<double>((c * slice.x - s * slice.y) * scale + origin.x,
                                (s * slice.x + c * slice.y) * scale + origin.y);
    }
    bool WorldToSlice(const LxTuple4D<double>& world, LxTuple2D<double>& slice) const override
    {
        slice = LxTuple2D<double>(world.x, world.y);
        return !fails;
    }
    bool SliceToWorld(const LxTuple2D<double>& slice, LxTuple4D<double>& world) const override
    {
        world = LxTuple4D<double>(slice.x, slice.y, planeZ, 0.0);
        return !fails;
    }
};

/// A scratch folder per test that also holds the slice caches, and projects
/// opened from written files with their project file in "appdata".
class LxProjectTestBase : public ::testing::Test
{
protected:
    using Paths = std::vector<std::filesystem::path>;
    using ProjectPtr = boost::intrusive_ptr<LxProject>;

    void SetUp() override
    {
        ASSERT_TRUE(LxOptions::Instance()->SetTempDir(LxPathText(m_folder.Path())));
        std::filesystem::create_directories(AppData());
    }
    void TearDown() override { LxOptions::Destroy(); }

    std::filesystem::path AppData() const { return m_folder / "appdata"; }

    static std::vector<wxString> Texts(const Paths& files)
    {
        std::vector<wxString> texts;
        for (const auto& file : files)
            texts.push_back(LxPathText(file));
        return texts;
    }
    static Paths Join(const std::vector<Paths>& parts)
    {
        Paths all;
        for (const Paths& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    /// A project loaded from the files; null when it did not load.
    ProjectPtr Open(const Paths& files) const
    {
        std::vector<wxString> paths = Texts(files);
        ProjectPtr project = LxProject::New();
        return project->LoadProject(paths, LxOpenFiles, LxPathText(AppData()).wc_str(), nullptr) ? project : nullptr;
    }

    /// The handlers of the files, opened by the data master.
    static LxProject::Handlers OpenHandlers(const Paths& files)
    {
        std::vector<wxString> paths = Texts(files);
        LxProject::Handlers handlers;
        LxDataMaster::Instance()->TryAndOpenFiles(paths, handlers, LxOpenFiles, nullptr);
        return handlers;
    }

    LxTestFolder m_folder;
};
