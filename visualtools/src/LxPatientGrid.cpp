/*
 * Shows the index's patients, studies and series as a three-level tree in a multi-select data
 * view, and opens a series in the active view's document when its row is activated. Create builds
 * the LxPatientGridModel, then OnSetup reads stored column widths, builds the columns and fills
 * the rows from LxRep, in that order, since MakeColumns uses the widths UpdateState has read. Each
 * row carries a numeric key into m_refs, which holds a reference to the row's node; the model
 * compares and reports rows only by key, and GetRef turns a key back into a node. UpdateGrid adds
 * or relabels rows for a series, and ApplyFilter hides top-level rows whose name and ID texts lack
 * the filter text.
 */
#include "LxPatientGrid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include <wx/app.h>
#include <wx/datetime.h>
#include <wx/dcclient.h>
#include <wx/image.h>

#include "LxDateTime.h"
#include "LxDocument.h"
#include "LxFormat.h"
#include "LxFrameWnd.h"
#include "LxImageHandler.h"
#include "LxMetadataDoc.h"
#include "LxPatientGridModel.h"
#include "LxProject.h"
#include "LxRep.h"
#include "LxSettingsStore.h"
#include "LxTools.h"
#include "LxView.h"

namespace
{
constexpr int kGridHorizontal = 0;
constexpr int kIconSide = 16;
// Stored widths outside this range are taken as not stored.
constexpr int kMaxWidth = 32767;

// One grid column: its header, the settings key its width is stored under, and the width in twips
// used when none is stored.
struct ColumnSpec
{
    const wchar_t* header;
    const wchar_t* key;
    int defaultTwips;
};
// Entry i is model column i, so this order must match the Texts arrays that InsertPatientRow and
// InsertSerieRow fill.
constexpr std::array<ColumnSpec, LxPatientGrid::kColumnCount> kColumns = {{
    {L"Patient Name", L"NameColumnWidth", 4000},
    {L"Patient Id/Comments", L"IdColumnWidth", 1500},
    {L"Sex", L"SexColumnWidth", 750},
    {L"Birthday", L"BirthdayColumnWidth", 1500},
    {L"Path", L"PathColumnWidth", 750},
}};
// Sorted by CompareByBirthday rather than by its text, since locale-formatted short dates do not
// sort chronologically as strings.
constexpr unsigned kBirthdayColumn = 3;

// A 16 × 16 icon whose pixel (x, y) has the colour `paint` gives, or none.
wxBitmapBundle DrawIcon(const std::function<const unsigned char*(int x, int y)>& paint)
{
    wxImage image(kIconSide, kIconSide);
    // Gives the image an alpha channel, so pixels the lambda leaves unpainted can be made
    // transparent below.
    image.InitAlpha();
    for (int y = 0; y < kIconSide; ++y)
        for (int x = 0; x < kIconSide; ++x)
        {
            const unsigned char* rgb = paint(x, y);
            if (rgb != nullptr)
                image.SetRGB(x, y, rgb[0], rgb[1], rgb[2]);
            // A null colour only sets alpha to transparent; the pixel's RGB keeps whatever the new
            // image started with.
            image.SetAlpha(x, y, rgb != nullptr ? wxIMAGE_ALPHA_OPAQUE : wxIMAGE_ALPHA_TRANSPARENT);
        }
    return wxBitmapBundle(wxBitmap(image));
}

// A person, a folder and a stack of sheets.
std::vector<wxBitmapBundle> RowImages()
{
    static const unsigned char kBlue[] = {40, 90, 170};
    static const unsigned char kYellow[] = {225, 180, 60};
    static const unsigned char kDark[] = {90, 90, 90};
    static const unsigned char kWhite[] = {250, 250, 250};
    // Tests the pixel's centre (x + 0.5, y + 0.5) against an ellipse with centre (cx, cy) and
    // radii rx, ry. For pixel (8, 5) and the head ellipse: dx = dy = 0.5 / 3.5 ≈ 0.14, and 0.02 +
    // 0.02 ≤ 1, so the pixel is painted.
    const auto inEllipse = [](int x, int y, double cx, double cy, double rx, double ry) {
        const double dx = (x + 0.5 - cx) / rx;
        const double dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    // The model looks up row images by index in this vector, so the person, folder and sheets sit
    // at indices 0, 1 and 2.
    std::vector<wxBitmapBundle> images;
    images.push_back(DrawIcon([&](int x, int y) -> const unsigned char* {
        // The head is a circle of radius 3.5 centred at (8, 5). The shoulders are an ellipse
        // centred below the icon at (8, 16), cut off above row 10.
        return inEllipse(x, y, 8, 5, 3.5, 3.5) || (y >= 10 && inEllipse(x, y, 8, 16, 6.5, 6)) ? kBlue : nullptr;
    }));
    images.push_back(DrawIcon([](int x, int y) -> const unsigned char* {
        const bool tab = x >= 1 && x <= 6 && y >= 2 && y <= 4;
        const bool body = x >= 1 && x <= 14 && y >= 4 && y <= 13;
        return tab || body ? kYellow : nullptr;
    }));
    images.push_back(DrawIcon([](int x, int y) -> const unsigned char* {
        // Sheets are tested front to back: sheet 2 (left 6, top 1) first and sheet 0 (left 2, top
        // 5) last. A pixel covered by several sheets therefore takes the front one's colour. Pixel
        // (6, 5) lies on sheet 2's left edge and is drawn dark.
        for (int sheet = 2; sheet >= 0; --sheet)
        {
            const int left = 2 + 2 * sheet;
            const int top = 1 + 2 * (2 - sheet);
            if (x >= left && x <= left + 9 && y >= top && y <= top + 10)
                return x == left || x == left + 9 || y == top || y == top + 10 ? kDark : kWhite;
        }
        return nullptr;
    }));
    return images;
}

// The short date of the user's locale, with a four-digit year; empty for a value that is no date.
// 0 days is the index's value for a date that was never given.
wxString ShortDate(const LxDateTime& date)
{
    if (!date.IsValid() || date.GetDays() == 0.0)
        return wxString();
    const int year = date.GetYear();
    const int month = date.GetMonth();
    const int day = date.GetDay();
    // Rejects parts that cannot name a calendar day before they reach wxDateTime.
    if (year < 0 || month < 1 || day < 1)
        return wxString();
    // wxDateTime months count from 0, so month 3 (March) becomes wxDateTime::Month(2).
    const wxDateTime value(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year);
    if (!value.IsValid())
        return wxString();
    return value.Format(LxDateFormat(false));
}

// The study row's first-column text, with empty parts left out together with their separator. ID
// "12" with comments "CT" and no description gives "Study 12 / CT".
wxString StudyText(const LxRepStudy& study)
{
    wxString text = L"Study " + study.GetStudyId();
    const wxString comments = study.GetComments();
    if (!comments.empty())
        text += L" / " + comments;
    const wxString description = study.GetDescription();
    if (!description.empty())
        text += L" / " + description;
    return text;
}

// `position` is zero-based and shown one-based. The third series with 40 images reads "Series 3 /
// <date> (40 images)". With a count below 1 the parenthesis is dropped, and a series with no date
// still keeps the " / ".
wxString SerieText(const LxRepSerie& serie, int position)
{
    const wxString date = ShortDate(serie.GetAcquisitionTime());
    const int count = serie.GetImageCount();
    return count < 1 ? LxFormat(L"Series %d / %s", position + 1, date.wc_str())
                     : LxFormat(L"Series %d / %s (%d images)", position + 1, date.wc_str(), count);
}

// The child at `index` as a Node. It is null when there is no child, when the child is of another
// node type, or when the cast fails, so callers skip such children.
template <class Node>
boost::intrusive_ptr<Node> ChildOfType(const LxRepNode& parent, int index, LxRepNodeType type)
{
    const boost::intrusive_ptr<LxRepNode> child = parent.GetChild(index);
    return child != nullptr && child->GetNodeType() == type ? boost::dynamic_pointer_cast<Node>(child) : nullptr;
}
} // namespace

LxPatientGrid::LxPatientGrid()
{
    Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, &LxPatientGrid::OnItemExpanded, this);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &LxPatientGrid::OnItemActivated, this);
    // Enter is handled here rather than left to the control; see OnKeyDown.
    Bind(wxEVT_KEY_DOWN, &LxPatientGrid::OnKeyDown, this);
}

LxPatientGrid::~LxPatientGrid() = default;

bool LxPatientGrid::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    // wxDV_MULTIPLE lets several rows be selected, which GetSelectedTopmostItems relies on.
    if (!wxDataViewCtrl::Create(parent, id, pos, size, wxDV_MULTIPLE))
        return false;
    // m_model is kept as a plain pointer. It stays valid while the control holds this model, since
    // the control's reference is the only one left after DecRef.
    m_model = new LxPatientGridModel(RowImages());
    AssociateModel(m_model);
    m_model->DecRef(); // the control holds it now
    return true;
}

void LxPatientGrid::OnSetup()
{
    // Must run before MakeColumns. A width still -1 after this read (nothing stored) falls back to
    // the column's default.
    UpdateState(false, LX_STATE_LOAD, nullptr);
    // Freeze/Thaw keeps the control from redrawing for every row the fill inserts.
    Freeze();
    MakeColumns();
    FillFromIndex();
    Thaw();
}

void LxPatientGrid::MakeColumns()
{
    // The client DC supplies the device resolution for the twips conversion.
    wxClientDC dc(this);
    // Clearing first means a second call rebuilds the columns instead of appending duplicates.
    ClearColumns();
    for (std::size_t column = 0; column < kColumns.size(); ++column)
    {
        // Only unset widths are converted. The name column's 4000 twips is about 2.8 inches, since
        // a twip is 1/1440 inch.
        if (m_widths[column] == -1)
            m_widths[column] = LxTools::TwipsToPixels(&dc, kColumns[column].defaultTwips, kGridHorizontal);
        // Column 0 shows an icon with its text, matching the wxDataViewIconText type the model
        // reports for that column.
        wxDataViewRenderer* renderer = column == 0
                                           ? static_cast<wxDataViewRenderer*>(new wxDataViewIconTextRenderer())
                                           : static_cast<wxDataViewRenderer*>(new wxDataViewTextRenderer());
        AppendColumn(new wxDataViewColumn(kColumns[column].header, renderer, unsigned(column), m_widths[column],
                                          wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE | wxDATAVIEW_COL_SORTABLE));
    }
    // The comparator captures `this` and maps keys back to nodes. A key missing from m_refs gives
    // null, CompareByBirthday then returns 0, and the model falls back to key order.
    m_model->SetColumnCompareFunction(kBirthdayColumn, [this](unsigned long first, unsigned long second) {
        return CompareByBirthday(GetRef(first).get(), GetRef(second).get());
    });
}

void LxPatientGrid::FillFromIndex()
{
    const LxRep* rep = LxRep::Instance();
    // Walks the index's patients, their studies and the studies' series in child order, adding one
    // row per node of the expected type and skipping any other child.
    for (int p = 0; p < rep->GetChildCount(); ++p)
    {
        const auto patient = ChildOfType<LxRepPatient>(*rep, p, LxRepNodePatient);
        if (patient == nullptr)
            continue;
        const wxDataViewItem patientRow = InsertPatientRow(patient);
        for (int s = 0; s < patient->GetChildCount(); ++s)
        {
            const auto study = ChildOfType<LxRepStudy>(*patient, s, LxRepNodeStudy);
            if (study == nullptr)
                continue;
            const wxDataViewItem studyRow = InsertStudyRow(patientRow, study);
            for (int i = 0; i < study->GetChildCount(); ++i)
                if (const auto serie = ChildOfType<LxRepSerie>(*study, i, LxRepNodeSerie))
                    InsertSerieRow(studyRow, serie, i);
        }
    }
}

wxDataViewItem LxPatientGrid::InsertPatientRow(const boost::intrusive_ptr<LxRepPatient>& patient)
{
    // Fills the columns in kColumns order: name, ID, sex, birthday and an empty path.
    const LxPatientGridModel::Texts texts = {patient->GetName(), patient->GetID(), patient->GetSex(),
                                             ShortDate(patient->GetBirthday()), wxString()};
    const wxDataViewItem row = m_model->InsertItem(wxDataViewItem(), MakeRef(patient), IMAGE_PATIENT, texts);
    // A row added while a filter is set is hidden at once, so later additions obey the current
    // filter.
    if (!_PassesFilter(row))
        m_model->HideItem(row, true);
    return row;
}

wxDataViewItem LxPatientGrid::InsertStudyRow(const wxDataViewItem& patientRow,
                                             const boost::intrusive_ptr<LxRepStudy>& study)
{
    // Only column 0 is given; std::array leaves the remaining four texts empty.
    return m_model->InsertItem(patientRow, MakeRef(study), IMAGE_STUDY, {StudyText(*study)});
}

wxDataViewItem LxPatientGrid::InsertSerieRow(const wxDataViewItem& studyRow,
                                             const boost::intrusive_ptr<LxRepSerie>& serie, int position)
{
    // Puts the series comments under the "Patient Id/Comments" column and its path under "Path".
    const LxPatientGridModel::Texts texts = {SerieText(*serie, position), serie->GetComments(), wxString(),
                                             wxString(), serie->GetPath()};
    return m_model->InsertItem(studyRow, MakeRef(serie), IMAGE_SERIE, texts);
}

// A linear search over every child, hidden ones included, matching the row whose key maps to
// `node`. `position` receives the match's index among those children; the null item is returned
// when nothing matches.
wxDataViewItem LxPatientGrid::FindChildRow(const wxDataViewItem& parent, const LxRepNode* node, int* position) const
{
    int index = 0;
    for (const wxDataViewItem& item : m_model->GetChildItems(parent))
    {
        if (GetRef(m_model->GetItemData(item)).get() == node)
        {
            if (position != nullptr)
                *position = index;
            return item;
        }
        ++index;
    }
    return wxDataViewItem();
}

// When the series already has a row, that row is only relabelled. Otherwise any missing patient
// and study rows are created before a series row is appended. False means nothing was done.
bool LxPatientGrid::UpdateGrid(const boost::intrusive_ptr<LxRepSerie>& serie,
                               const boost::intrusive_ptr<LxRepStudy>& study,
                               const boost::intrusive_ptr<LxRepPatient>& patient)
{
    if (serie == nullptr || study == nullptr || patient == nullptr)
        return false;
    wxDataViewItem patientRow = FindChildRow(wxDataViewItem(), patient.get());
    wxDataViewItem studyRow = patientRow.IsOk() ? FindChildRow(patientRow, study.get()) : wxDataViewItem();
    int position = 0;
    if (studyRow.IsOk())
        if (const wxDataViewItem serieRow = FindChildRow(studyRow, serie.get(), &position); serieRow.IsOk())
        {
            // Only a series with images is relabelled, so its label shows the image count.
            if (serie->GetImageCount() >= 1)
                m_model->SetItemText(serieRow, 0, SerieText(*serie, position));
            return true;
        }
    if (!patientRow.IsOk())
        patientRow = InsertPatientRow(patient);
    if (!studyRow.IsOk())
        studyRow = InsertStudyRow(patientRow, study);
    // Numbers the new row as the study's last child: a study with 3 children gives position 2,
    // shown as "Series 3".
    InsertSerieRow(studyRow, serie, study->GetChildCount() - 1);
    return true;
}

// Finds the study and patient through the series' parents. A parent that is not a study gives
// false, and so does a grandparent that is not a patient, because the cast then yields null and
// the three-argument overload rejects it.
bool LxPatientGrid::UpdateGrid(const boost::intrusive_ptr<LxRepSerie>& serie)
{
    if (serie == nullptr)
        return false;
    const boost::intrusive_ptr<LxRepNode> study = serie->GetParent();
    if (study == nullptr || study->GetNodeType() != LxRepNodeStudy)
        return false;
    return UpdateGrid(serie, boost::dynamic_pointer_cast<LxRepStudy>(study),
                      boost::dynamic_pointer_cast<LxRepPatient>(study->GetParent()));
}

// Locates the series of the project's first image in the index and adds or relabels its rows. Only
// a null project gives false; no images, no metadata or no matching node give true with nothing
// changed.
bool LxPatientGrid::UpdateGrid(LxProject* project)
{
    if (project == nullptr)
        return false;
    if (project->GetImageItemCount() < 1)
        return true;
    const boost::intrusive_ptr<const LxImageHandler> image = project->GetImageByItemIndex(0, nullptr, nullptr);
    const boost::intrusive_ptr<const LxMetadataDoc> metadata = image != nullptr ? image->GetImageMetadata() : nullptr;
    if (metadata == nullptr)
        return true;
    // Filed as the index files it.
    const auto orUnknown = [](const wxString& text) { return text.empty() ? wxString(L"Unknown") : text; };
    const wxString serieUid = orUnknown(metadata->GetSeriesId());
    // A patient with an empty name is thus looked up under "Unknown".
    const wxString name = orUnknown(metadata->GetPatientName());
    const wxString studyUid = orUnknown(metadata->GetStudyUID());
    const boost::intrusive_ptr<LxRepPatient> patient = LxRep::Instance()->FindPatientNode(name);
    const boost::intrusive_ptr<LxRepStudy> study = patient != nullptr ? patient->FindStudyNode(studyUid) : nullptr;
    const boost::intrusive_ptr<LxRepSerie> serie = study != nullptr ? study->FindSerieNode(serieUid) : nullptr;
    if (serie == nullptr)
        return true;
    return UpdateGrid(serie, study, patient);
}

// When loading, each column's stored width is read into m_widths. When saving, the widths are
// written only if `flags` holds LX_STATE_SAVE_LAYOUT.
void LxPatientGrid::UpdateState(bool save, unsigned long flags, const wchar_t* section)
{
    const wxString name = LxSettingsStore::SectionName(section, L"LxPatientGrid");
    LxSettingsStore store(name);
    if (!save)
    {
        for (std::size_t column = 0; column < kColumns.size(); ++column)
        {
            int width = -1;
            // A read that fails, or a stored 0 or 40000, leaves m_widths[column] unchanged.
            if (store.Read(kColumns[column].key, width) && width > 0 && width <= kMaxWidth)
                m_widths[column] = width;
        }
    }
    else if ((flags & LX_STATE_SAVE_LAYOUT) != 0)
    {
        // Bounded by both counts, so only columns that exist and have a settings key are saved.
        for (unsigned column = 0; column < GetColumnCount() && column < kColumns.size(); ++column)
        {
            // 0 until the control is first laid out: the width it was given then.
            const int width = GetColumn(column)->GetWidth();
            store.Write(kColumns[column].key, width > 0 ? width : m_widths[column]);
        }
    }
}

// The null item (the root) has no node.
boost::intrusive_ptr<LxRepNode> LxPatientGrid::GetItemNode(const wxDataViewItem& item) const
{
    return item.IsOk() ? GetRef(m_model->GetItemData(item)) : nullptr;
}

// Each key comes from an incrementing counter. The table's intrusive_ptr keeps the node alive
// while its entry exists.
unsigned long LxPatientGrid::MakeRef(boost::intrusive_ptr<LxRepNode> node)
{
    const unsigned long key = m_nextRef++;
    m_refs[key] = std::move(node);
    return key;
}

boost::intrusive_ptr<LxRepNode> LxPatientGrid::GetRef(unsigned long key) const
{
    const auto it = m_refs.find(key);
    return it != m_refs.end() ? it->second : nullptr;
}

void LxPatientGrid::RemoveRef(unsigned long key)
{
    m_refs.erase(key);
}

// The filter is lowercased once here. Only top-level rows are tested and hidden, so a study or
// series is shown or hidden together with its patient.
void LxPatientGrid::ApplyFilter(const wxString& text)
{
    m_filter = text.Lower();
    // GetChildItems includes hidden rows, so patients hidden by an earlier filter can be shown
    // again.
    for (const wxDataViewItem& patient : m_model->GetChildItems(wxDataViewItem()))
        m_model->HideItem(patient, !_PassesFilter(patient));
}

bool LxPatientGrid::_PassesFilter(const wxDataViewItem& patientRow) const
{
    // A case-insensitive substring match on the name and ID columns, and an empty filter passes
    // every row. Filter "smi" matches "Smith, Ann".
    return m_filter.empty() || m_model->GetItemText(patientRow, 0).Lower().Contains(m_filter) ||
           m_model->GetItemText(patientRow, 1).Lower().Contains(m_filter);
}

bool LxPatientGrid::ProcessOpenItem(const wxDataViewItem& item)
{
    // Only series rows open; patient and study rows, and the null item, give false.
    const auto serie = boost::dynamic_pointer_cast<LxRepSerie>(GetItemNode(item));
    if (serie == nullptr)
        return false;
    const wxString path = serie->GetPath();
    // The main frame's, as the program has no notion of an active document.
    auto* frame = dynamic_cast<LxFrameWnd*>(wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr);
    LxView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    LxDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    // True only when a document exists and OpenSerie reports success.
    return document != nullptr && document->OpenSerie(path.wc_str());
}

// Two patients are ordered by birthday day count, two series by acquisition day count, and two
// studies by ID ignoring case. Mixed node kinds or null nodes give 0.
int LxPatientGrid::CompareByBirthday(const LxRepNode* first, const LxRepNode* second)
{
    // `order` maps any pair to -1, 0 or 1. It also normalises CmpNoCase's sign by comparing it
    // with 0: "S10" against "s2" differs first at '1' < '2', giving -1.
    const auto order = [](auto a, auto b) { return a < b ? -1 : (b < a ? 1 : 0); };
    const auto both = [&](auto* a, auto* b) { return a != nullptr && b != nullptr; };
    if (const auto *a = dynamic_cast<const LxRepPatient*>(first), *b = dynamic_cast<const LxRepPatient*>(second);
        both(a, b))
        return order(a->GetBirthday().GetDays(), b->GetBirthday().GetDays());
    if (const auto *a = dynamic_cast<const LxRepSerie*>(first), *b = dynamic_cast<const LxRepSerie*>(second);
        both(a, b))
        return order(a->GetAcquisitionTime().GetDays(), b->GetAcquisitionTime().GetDays());
    if (const auto *a = dynamic_cast<const LxRepStudy*>(first), *b = dynamic_cast<const LxRepStudy*>(second);
        both(a, b))
        return order(a->GetStudyId().CmpNoCase(b->GetStudyId()), 0);
    return 0;
}

std::vector<wxDataViewItem> LxPatientGrid::GetChildItems(const wxDataViewItem& parent) const
{
    return m_model->GetChildItems(parent);
}

wxDataViewItem LxPatientGrid::GetParentItem(const wxDataViewItem& item) const
{
    return m_model->GetParent(item);
}

void LxPatientGrid::DeleteItem(const wxDataViewItem& item)
{
    m_model->DeleteItem(item);
}

unsigned long LxPatientGrid::GetItemData(const wxDataViewItem& item) const
{
    return m_model->GetItemData(item);
}

wxDataViewItem LxPatientGrid::FindItem(unsigned long key) const
{
    return m_model->FindItem(key);
}

wxString LxPatientGrid::GetItemText(const wxDataViewItem& item, int column) const
{
    // A negative column gives empty text, since the model takes an unsigned index.
    return column >= 0 ? m_model->GetItemText(item, unsigned(column)) : wxString();
}

int LxPatientGrid::GetItemImage(const wxDataViewItem& item) const
{
    return m_model->GetItemImage(item);
}

bool LxPatientGrid::IsItemHidden(const wxDataViewItem& item) const
{
    return m_model->IsItemHidden(item);
}

// Returns the selected rows that have no selected ancestor, in selection order. Selecting a
// patient and one of its series yields just the patient.
std::vector<wxDataViewItem> LxPatientGrid::GetSelectedTopmostItems() const
{
    wxDataViewItemArray selections;
    GetSelections(selections);
    // Selected IDs in a set, so each ancestor test is a lookup rather than a scan.
    const std::set<void*> selected = [&] {
        std::set<void*> ids;
        for (const wxDataViewItem& item : selections)
            ids.insert(item.GetID());
        return ids;
    }();
    std::vector<wxDataViewItem> topmost;
    for (const wxDataViewItem& item : selections)
    {
        bool ancestorSelected = false;
        // Climbs parent by parent until the root or the first selected ancestor.
        for (wxDataViewItem parent = m_model->GetParent(item); parent.IsOk() && !ancestorSelected;
             parent = m_model->GetParent(parent))
            ancestorSelected = selected.count(parent.GetID()) != 0;
        if (!ancestorSelected)
            topmost.push_back(item);
    }
    return topmost;
}

// Prefers the current row when it is selected, else the first selected row, else the null item.
wxDataViewItem LxPatientGrid::GetSelectedItem() const
{
    const wxDataViewItem current = GetCurrentItem();
    if (current.IsOk() && IsSelected(current))
        return current;
    wxDataViewItemArray selections;
    GetSelections(selections);
    return selections.empty() ? wxDataViewItem() : selections.front();
}

void LxPatientGrid::OnItemExpanded(wxDataViewEvent& event)
{
    const wxDataViewItem item = event.GetItem();
    // Only a top-level (patient) row expands its studies as well, so the series show at once.
    if (item.IsOk() && !m_model->GetParent(item).IsOk())
        for (const wxDataViewItem& child : m_model->GetChildItems(item))
            Expand(child);
    event.Skip();
}

void LxPatientGrid::OnItemActivated(wxDataViewEvent& event)
{
    ProcessOpenItem(event.GetItem());
}

void LxPatientGrid::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Every other key is skipped on so the control keeps its own navigation.
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER)
    {
        event.Skip();
        return;
    }
    // Not passed on: the control would activate the row, opening it twice.
    ProcessOpenItem(GetSelectedItem());
}
