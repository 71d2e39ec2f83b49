#pragma once
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <wx/string.h>

#include "LxDocument.h"
#include "LxTuple.h"
#include "ViewSettings.h"

/// One call of a document operation as LxTestDocument saw it; fields an
/// operation does not take keep their defaults.
struct LxTestDocumentCall
{
    enum Operation : int
    {
        OPEN_SERIE,
        NAVIGATE_TO_IMAGE_ITEM,
        NAVIGATE_TO_VOLUME_SLICE,
        GET_VIEW_SETTINGS_CONST,
        GET_VIEW_SETTINGS,
        UPDATE_WINDOWING,
        SYNCRONIZE_MPR_VIEWS,
        UPDATE_CROSSHAIR_POSITION,
    };

    Operation operation = OPEN_SERIE;
    wxString path;
    /// The image item, or the image set of NavigateToVolumeSlice.
    int item = 0;
    int slice = 0;
    int frame = 0;
    bool async = false;
    double width = 0.0;
    double centre = 0.0;
    bool update = false;
    bool sync = false;
    LxView* source = nullptr;
    LxTuple4D<double> position;

    bool operator==(const LxTestDocumentCall&) const = default;

    static LxTestDocumentCall OpenSerie(const wxString& path);
    static LxTestDocumentCall NavigateToImageItem(int item, bool async);
    static LxTestDocumentCall NavigateToVolumeSlice(int volume, int slice, int frame, bool async);
    static LxTestDocumentCall GetViewSettings(bool constant);
    /// Width first, as UpdateWindowing takes them.
    static LxTestDocumentCall UpdateWindowing(double width, double centre, bool update, bool sync);
    static LxTestDocumentCall SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position);
    static LxTestDocumentCall UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position);
};

std::ostream& operator<<(std::ostream& out, const LxTestDocumentCall& call);

/// A document for tests of the views and panes: it records every call of the
/// eight operations (from any thread) and otherwise does what LxDocument
/// does, and on request the three-plane synchronisation; it owns its view
/// settings, and tests install a project or an overlay layout directly.
class LxTestDocument : public LxDocument
{
public:
    bool OpenSerie(const wchar_t* path) override;
    void NavigateToImageItem(int item, bool async) override;
    void NavigateToVolumeSlice(int volume, int slice, int frame, bool async) override;
    const ViewSettings& GetViewSettings() const override;
    ViewSettings& GetViewSettings() override;
    void UpdateWindowing(double width, double centre, bool update, bool sync) override;
    void SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position) override;
    void UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position) override;

    /// From now on the two three-plane operations also do what the program's
    /// document does, over the views of class View (which has the program's
    /// three-plane view's SetSlice and UpdateCrossHairPosition): every such
    /// view but the source moves to the point, rendering in the background,
    /// or moves only its crosshair to it.
    template <class View>
    void EnableThreePlaneSync()
    {
        m_threePlaneSync = [this](LxView* source, const LxTuple4D<double>& position, bool crosshairOnly) {
            for (LxView* view : GetViews())
                if (auto* other = dynamic_cast<View*>(view); other != nullptr && view != source)
                {
                    if (crosshairOnly)
                        other->UpdateCrossHairPosition(position);
                    else
                        other->SetSlice(position, true, true);
                }
        };
    }

    /// The project the document holds from now on (null closes it).
    void SetProject(boost::intrusive_ptr<LxProject> project) { m_project = std::move(project); }
    /// The overlay layout, for tests to fill.
    LxMetadataDisplay& MetadataConfig() { return m_metadataConfig; }
    /// What UpdateWindowing does after recording the call, as the program's
    /// document applies a window to its views; nothing by default.
    using WindowingAction = std::function<void(double width, double centre, bool update, bool sync)>;
    void SetWindowingAction(WindowingAction action) { m_windowingAction = std::move(action); }

    /// The calls so far, in order.
    std::vector<LxTestDocumentCall> Calls() const;
    /// The calls of one operation, in order.
    std::vector<LxTestDocumentCall> Calls(LxTestDocumentCall::Operation operation) const;
    void ClearCalls();

private:
    void Record(const LxTestDocumentCall& call) const;

    ViewSettings m_viewSettings;
    std::function<void(LxView* source, const LxTuple4D<double>& position, bool crosshairOnly)> m_threePlaneSync;
    WindowingAction m_windowingAction;
    mutable std::mutex m_mutex; // guards m_calls
    mutable std::vector<LxTestDocumentCall> m_calls;
};
