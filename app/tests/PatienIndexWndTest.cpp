// The patient index pane: it hosts the patient index and saves its state.
#include "PatienIndexWnd.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "LxPatientGrid.h"
#include "LxPatientIndex.h"
#include "LxSettingsStore.h"
#include "PanesTestBase.h"

// The suite is named after the class it tests.
namespace patienindexwnd
{
// Inside this namespace the fixture's name hides the pane class, so the pane type is written as
// ::PatienIndexWnd.
class PatienIndexWnd : public PanesTestBase
{
protected:
    void SetUp() override
    {
        PanesTestBase::SetUp();
        MakeDockingFrame();
        // Dock creates the pane as a child of the frame and docks it at the left, 400 × 300
        // pixels, before each test.
        pane = Dock(new ::PatienIndexWnd(), wxS("Patient Index"), wxSize(400, 300));
    }

    ::PatienIndexWnd* pane = nullptr;
};

TEST_F(PatienIndexWnd, HostsThePatientIndexWithItsGridFillingThePane)
{
    // The index and its grid both carry id 1001; FindWindow checks a child before that child's own
    // children, so the index is found here.
    auto* index = dynamic_cast<LxPatientIndex*>(pane->FindWindow(1001));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index, pane->GetPatientIndex());
    ASSERT_NE(index->GetGrid(), nullptr);
    EXPECT_EQ(index->GetGrid()->GetId(), 1001);
    EXPECT_TRUE(index->GetGrid()->IsShown());
    EXPECT_EQ(index->GetSize(), pane->GetClientSize());

    // The new best and minimum size reach the pane through the event loop, so events are pumped
    // until its client width reaches 500 before the sizes are compared again.
    manager->GetPane(pane).BestSize(500, 420).MinSize(500, 420);
    manager->Update();
    ASSERT_TRUE(LxPumpUntil([this] { return pane->GetClientSize().x >= 500; }));
    EXPECT_EQ(index->GetSize(), pane->GetClientSize());
}

TEST_F(PatienIndexWnd, SavingItsStateSavesTheIndexFilter)
{
    auto* filter = dynamic_cast<wxTextCtrl*>(pane->GetPatientIndex()->FindWindow(LxPatientIndex::ID_FILTER));
    ASSERT_NE(filter, nullptr);
    filter->SetValue(wxS("Doe")); // as typed: the index notes its filter
    // Checked before SaveState, so that a failure here points at the filter, not at the save.
    ASSERT_EQ(pane->GetPatientIndex()->GetLastFiltr(), wxS("Doe"));

    pane->SaveState();

    wxString saved;
    // SaveState writes the filter under group "LxPatientIndex", key "LastFiltr"; reading it back
    // shows it was saved.
    LxSettingsStore(wxS("LxPatientIndex")).Read(L"LastFiltr", saved);
    EXPECT_EQ(saved, wxS("Doe"));
}
} // namespace patienindexwnd
