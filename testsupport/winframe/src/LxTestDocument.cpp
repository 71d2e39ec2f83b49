/*
 * Records each overridden document call as an LxTestDocumentCall value in a mutex-guarded list,
 * which tests read back with Calls or empty with ClearCalls. Each factory starts from Call and
 * fills only the fields its operation uses. OpenSerie is the only override that also runs the
 * LxDocument behaviour. The windowing and MPR/crosshair overrides then run an optional callback
 * after recording, and the rest only record. operator<< prints a call as its operation name
 * followed by its arguments.
 */
#include "LxTestDocument.h"

#include <algorithm>
#include <iterator>

namespace
{
// Any value outside the listed cases falls through to "?".
const char* OperationName(LxTestDocumentCall::Operation operation)
{
    switch (operation)
    {
    case LxTestDocumentCall::OPEN_SERIE:
        return "OpenSerie";
    case LxTestDocumentCall::NAVIGATE_TO_IMAGE_ITEM:
        return "NavigateToImageItem";
    case LxTestDocumentCall::NAVIGATE_TO_VOLUME_SLICE:
        return "NavigateToVolumeSlice";
    case LxTestDocumentCall::GET_VIEW_SETTINGS_CONST:
        return "GetViewSettings const";
    case LxTestDocumentCall::GET_VIEW_SETTINGS:
        return "GetViewSettings";
    case LxTestDocumentCall::UPDATE_WINDOWING:
        return "UpdateWindowing";
    case LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS:
        return "SyncronizeMPRViews";
    case LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION:
        return "UpdateCrossHairPosition";
    }
    return "?";
}

// The returned call is default-constructed with only `operation` set, so every field a factory
// does not assign keeps its default.
LxTestDocumentCall Call(LxTestDocumentCall::Operation operation)
{
    LxTestDocumentCall call;
    call.operation = operation;
    return call;
}
} // namespace

LxTestDocumentCall LxTestDocumentCall::OpenSerie(const wxString& path)
{
    LxTestDocumentCall call = Call(OPEN_SERIE);
    call.path = path;
    return call;
}

LxTestDocumentCall LxTestDocumentCall::NavigateToImageItem(int item, bool async)
{
    LxTestDocumentCall call = Call(NAVIGATE_TO_IMAGE_ITEM);
    call.item = item;
    call.async = async;
    return call;
}

LxTestDocumentCall LxTestDocumentCall::NavigateToVolumeSlice(int volume, int slice, int frame, bool async)
{
    LxTestDocumentCall call = Call(NAVIGATE_TO_VOLUME_SLICE);
    // The volume goes into `item`, the same field NavigateToImageItem uses, so printing and
    // comparisons read the volume from there.
    call.item = volume;
    call.slice = slice;
    call.frame = frame;
    call.async = async;
    return call;
}

LxTestDocumentCall LxTestDocumentCall::GetViewSettings(bool constant)
{
    // Both overloads record an empty call that differs only in operation, so a test can tell const
    // reads from mutable ones.
    return Call(constant ? GET_VIEW_SETTINGS_CONST : GET_VIEW_SETTINGS);
}

LxTestDocumentCall LxTestDocumentCall::UpdateWindowing(double width, double centre, bool update, bool sync)
{
    LxTestDocumentCall call = Call(UPDATE_WINDOWING);
    call.width = width;
    call.centre = centre;
    call.update = update;
    call.sync = sync;
    return call;
}

LxTestDocumentCall LxTestDocumentCall::SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position)
{
    LxTestDocumentCall call = Call(SYNCRONIZE_MPR_VIEWS);
    call.source = source;
    call.position = position;
    return call;
}

LxTestDocumentCall LxTestDocumentCall::UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position)
{
    LxTestDocumentCall call = Call(UPDATE_CROSSHAIR_POSITION);
    call.source = source;
    call.position = position;
    return call;
}

// Booleans print as 0 or 1 unless the stream has boolalpha. For example, NavigateToVolumeSlice(2,
// 5, 0, true) prints "NavigateToVolumeSlice(2, 5, 0, 1)", and GetViewSettings prints with empty
// parentheses through the default case.
std::ostream& operator<<(std::ostream& out, const LxTestDocumentCall& call)
{
    out << OperationName(call.operation) << "(";
    switch (call.operation)
    {
    case LxTestDocumentCall::OPEN_SERIE:
        out << '"' << call.path.utf8_string() << '"';
        break;
    case LxTestDocumentCall::NAVIGATE_TO_IMAGE_ITEM:
        out << call.item << ", " << call.async;
        break;
    case LxTestDocumentCall::NAVIGATE_TO_VOLUME_SLICE:
        out << call.item << ", " << call.slice << ", " << call.frame << ", " << call.async;
        break;
    case LxTestDocumentCall::UPDATE_WINDOWING:
        out << call.width << ", " << call.centre << ", " << call.update << ", " << call.sync;
        break;
    case LxTestDocumentCall::SYNCRONIZE_MPR_VIEWS:
    case LxTestDocumentCall::UPDATE_CROSSHAIR_POSITION:
        // `source` prints as a pointer value.
        out << call.source << ", {" << call.position.x << ", " << call.position.y << ", " << call.position.z << ", "
            << call.position.t << "}";
        break;
    default:
        break;
    }
    return out << ")";
}

bool LxTestDocument::OpenSerie(const wchar_t* path)
{
    // A null path is recorded as an empty string but passed on unchanged. The call is recorded
    // before the base opens anything, so it is logged even when opening fails.
    Record(LxTestDocumentCall::OpenSerie(path != nullptr ? wxString(path) : wxString()));
    return LxDocument::OpenSerie(path);
}

void LxTestDocument::NavigateToImageItem(int item, bool async)
{
    Record(LxTestDocumentCall::NavigateToImageItem(item, async));
}

void LxTestDocument::NavigateToVolumeSlice(int volume, int slice, int frame, bool async)
{
    Record(LxTestDocumentCall::NavigateToVolumeSlice(volume, slice, frame, async));
}

const ViewSettings& LxTestDocument::GetViewSettings() const
{
    // Const reads are recorded too, which is why Record is a const method.
    Record(LxTestDocumentCall::GetViewSettings(true));
    return m_viewSettings;
}

ViewSettings& LxTestDocument::GetViewSettings()
{
    Record(LxTestDocumentCall::GetViewSettings(false));
    return m_viewSettings;
}

void LxTestDocument::UpdateWindowing(double width, double centre, bool update, bool sync)
{
    Record(LxTestDocumentCall::UpdateWindowing(width, centre, update, sync));
    // Record has released the lock before the callback runs, so the callback may call back into
    // this document without deadlocking. With no callback set, the call is only recorded.
    if (m_windowingAction)
        m_windowingAction(width, centre, update, sync);
}

void LxTestDocument::SyncronizeMPRViews(LxView* source, const LxTuple4D<double>& position)
{
    Record(LxTestDocumentCall::SyncronizeMPRViews(source, position));
    // Both sync operations share one callback; its third argument is false here and true for the
    // crosshair update.
    if (m_threePlaneSync)
        m_threePlaneSync(source, position, false);
}

void LxTestDocument::UpdateCrossHairPosition(LxView* source, const LxTuple4D<double>& position)
{
    Record(LxTestDocumentCall::UpdateCrossHairPosition(source, position));
    if (m_threePlaneSync)
        m_threePlaneSync(source, position, true);
}

std::vector<LxTestDocumentCall> LxTestDocument::Calls() const
{
    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // recording.
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<LxTestDocumentCall> LxTestDocument::Calls(LxTestDocumentCall::Operation operation) const
{
    std::lock_guard lock(m_mutex);
    std::vector<LxTestDocumentCall> calls;
    // Keeps the recorded order of the matching calls.
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(calls),
                 [operation](const LxTestDocumentCall& call) { return call.operation == operation; });
    return calls;
}

void LxTestDocument::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

// Every override funnels through here, and the lock serialises pushes coming from several threads.
void LxTestDocument::Record(const LxTestDocumentCall& call) const
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(call);
}
