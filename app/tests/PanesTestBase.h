#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/listctrl.h>

#include "CLynmarDocTestBase.h"
#include "InfoWnd.h"
#include "LxDicomTag.h"
#include "LxTestDicom.h"
#include "LxTestSeries.h"

/// The document tests' frame with a docking manager, as the main window
/// docks its panes: the frame's centre panel in the centre, the panes around
/// it. The manager lets the frame go before the frames are destroyed.
class PanesTestBase : public CLynmarDocTestBase
{
protected:
    void TearDown() override
    {
        if (manager)
            manager->UnInit();
        manager.reset();
        CLynmarDocTestBase::TearDown();
    }

    /// A document frame (MakeFrame) with the manager and its centre panel.
    CLynmarDocTestFrame* MakeDockingFrame(int layout = 1)
    {
        MakeFrame(layout, wxSize(900, 600));
        manager = std::make_unique<wxAuiManager>(frame);
        manager->AddPane(frame->GetCentrePanel(), wxAuiPaneInfo().Name(wxS("centre")).CenterPane());
        manager->Update();
        return frame;
    }

    /// Creates the pane in the frame and docks it at the left, `size` pixels wide and high.
    template <class Pane>
    Pane* Dock(Pane* pane, const wxString& caption, const wxSize& size = wxSize(320, 300))
    {
        EXPECT_TRUE(pane->Create(frame, wxID_ANY, wxDefaultPosition, size));
        manager->AddPane(pane, wxAuiPaneInfo().Name(caption).Caption(caption).Left().BestSize(size).MinSize(size));
        manager->Update();
        return pane;
    }

    std::unique_ptr<wxAuiManager> manager;
};

/// The information pane docked in a document frame, and series whose
/// summary attributes each have a value of their own.
class InfoWndTestBase : public PanesTestBase
{
protected:
    void SetUp() override
    {
        PanesTestBase::SetUp();
        MakeDockingFrame();
        pane = Dock(new InfoWnd(), wxS("Information"));
    }

    /// An axial series of 64 × 64 pixels with its own patient, series and
    /// acquisition attributes; without (0010,1010) when `age` is empty.
    std::filesystem::path WriteSummarySeries(const std::string& name, int slices, const std::string& age,
                                             const std::string& patient = "Doe^Jane")
    {
        LxWriteTestSeries(m_folder / name, SummarySeries(slices, age, patient));
        return m_folder / name;
    }

    /// The series that WriteSummarySeries writes.
    static LxTestSeries SummarySeries(int slices, const std::string& age, const std::string& patient = "Doe^Jane")
    {
        LxTestSeries series;
        series.slices = slices;
        series.format.columns = 64;
        series.format.rows = 64;
        series.edit = [age, patient](LxTestDicom& file, int) {
            file.Set(DCM_PatientName, patient)
                .Set(DCM_PatientSex, "F")
                .Set(DCM_PatientID, "ID-7")
                .Set(DCM_AcquisitionDate, "20240301")
                .Set(DCM_AcquisitionTime, "101112")
                .Set(DCM_SeriesDate, "20240302")
                .Set(DCM_SeriesTime, "131415")
                .Set(DCM_SeriesDescription, "Head axial")
                .Set(DCM_StudyDescription, "Brain study")
                .Set(DCM_Modality, "MR")
                .Set(DCM_RescaleSlope, "0.25")
                .Set(DCM_RescaleIntercept, "-1024");
            if (!age.empty())
                file.Set(DCM_PatientAge, age);
        };
        return series;
    }

    /// The second column of each row of a two-column list.
    static std::vector<wxString> Values(const wxListCtrl& list)
    {
        std::vector<wxString> values;
        for (long row = 0; row < list.GetItemCount(); ++row)
            values.push_back(list.GetItemText(row, 1));
        return values;
    }

    /// The rows of a list as it shows them: each row's texts in its columns.
    static std::vector<std::vector<wxString>> Shown(const wxListCtrl& list)
    {
        std::vector<std::vector<wxString>> rows;
        for (long row = 0; row < list.GetItemCount(); ++row)
        {
            std::vector<wxString> texts;
            for (int column = 0; column < list.GetColumnCount(); ++column)
                texts.push_back(list.GetItemText(row, column));
            rows.push_back(texts);
        }
        return rows;
    }

    InfoWnd* pane = nullptr;
};
