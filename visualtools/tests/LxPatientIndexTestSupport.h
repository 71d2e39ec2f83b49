#pragma once
#include <chrono>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/modalhook.h>

#include "LxCode.h"
#include "LxOpenDir.h"
#include "LxPatientGrid.h"
#include "LxRep.h"
#include "LxTestDialogs.h"
#include "LxTestFiles.h"

/// The small patient index of the grid and pane tests. Days count from
/// 1899-12-30: 29284 is 1980-03-04, 45306.5 noon of 2024-01-15, 45307
/// 2024-01-16; 0 is the index's "no date".
constexpr char kLxTestPatientsXml[] = R"(<?xml version="1.0" encoding="UTF-8" ?>
<Patients>
  <Patient name="Doe^Jane" sex="F" id="PID-001" birthday="29284.000000">
    <Study uid="1.2.1" id="ST1">
      <comments>Follow-up</comments>
      <description>CT chest</description>
      <Series name="CT chest" modality="CT" uid="1.2.1.1" path="/data/jane/ct1" images="12" aqtime="45306.500000">
        <comments>axial</comments>
      </Series>
      <Series name="CT chest" modality="CT" uid="1.2.1.2" path="/data/jane/ct2" images="0" aqtime="45307.000000" />
    </Study>
    <Study uid="1.2.2" id="st2">
      <description>Knee</description>
      <Series name="Knee" modality="MR" uid="1.2.2.1" path="/data/jane/mr" images="3" aqtime="45307.000000" />
    </Study>
  </Patient>
  <Patient name="Roe^Richard" sex="M" id="ALPHA-7" birthday="0.000000">
    <Study uid="1.3.1" id="ST3">
      <Series name="Head" modality="CT" uid="1.3.1.1" path="/data/richard/ct" images="1" aqtime="45306.500000" />
    </Study>
  </Patient>
  <Patient name="Poe^Edgar" sex="M" id="PID-002" birthday="29284.000000" />
</Patients>
)";

/// Replaces the patient index by the test index, written as "Patients.xml" into `folder`.
inline void LxLoadTestIndex(const std::filesystem::path& folder)
{
    LxRep::Destroy();
    const std::filesystem::path file = folder / "Patients.xml";
    LxWriteFile(file, kLxTestPatientsXml);
    const LxCode code = LxRep::Instance()->Load(LxPathText(file).wc_str());
    ASSERT_LT(code.GetCode(), 2);
    ASSERT_EQ(LxRep::Instance()->GetChildCount(), 3);
}

/// The grid's row at the child indexes, from the patients down (hidden rows count).
inline wxDataViewItem LxGridRow(const LxPatientGrid& grid, const std::vector<int>& indexes)
{
    wxDataViewItem item;
    for (const int index : indexes)
    {
        const std::vector<wxDataViewItem> children = grid.GetChildItems(item);
        if (index < 0 || index >= int(children.size()))
            return wxDataViewItem();
        item = children[std::size_t(index)];
    }
    return item;
}

/// The five texts of a row.
inline std::vector<wxString> LxGridRowTexts(const LxPatientGrid& grid, const wxDataViewItem& item)
{
    std::vector<wxString> texts;
    for (int column = 0; column < LxPatientGrid::kColumnCount; ++column)
        texts.push_back(grid.GetItemText(item, column));
    return texts;
}

/// The column-0 texts of the rows the control lists under `parent` (hidden ones are not listed).
inline std::vector<wxString> LxGridShownNames(const LxPatientGrid& grid, const wxDataViewItem& parent = {})
{
    wxDataViewItemArray children;
    grid.GetModel()->GetChildren(parent, children);
    std::vector<wxString> names;
    for (const wxDataViewItem& child : children)
        names.push_back(grid.GetItemText(child, 0));
    return names;
}

/// Answers the folder choosers shown while it lives: each gets the next
/// folder typed into its combo, then OK. UI thread.
class LxChooseFolders : public wxModalDialogHook
{
public:
    explicit LxChooseFolders(std::initializer_list<wxString> folders) : m_folders(folders) { Register(); }
    ~LxChooseFolders() override
    {
        Unregister();
        EXPECT_TRUE(m_folders.empty()) << "folders left unchosen";
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* chooser = dynamic_cast<LxOpenDir*>(dialog);
        if (chooser == nullptr || m_folders.empty())
            return wxID_NONE;
        const wxString folder = m_folders.front();
        m_folders.pop_front();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        LxRepeatInLoop(*chooser, [chooser, folder, end] {
            if (chooser->GetTree() == nullptr && std::chrono::steady_clock::now() <= end)
                return false;
            chooser->GetAddressCombo()->SetValue(folder);
            LxClick(chooser->FindWindow(wxID_OK));
            return true;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<wxString> m_folders;
};
