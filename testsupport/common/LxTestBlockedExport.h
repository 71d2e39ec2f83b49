#pragma once
#include <cerrno>
#include <memory>

#include <wx/string.h>

#include "LxExportThread.h"
#include "LxTestBlockedCall.h"
#include "LxTestPump.h"

/// Starts `exporter` on `document` into `folder`, reporting to `progress`,
/// with every bitmap write held in `blocked` (a file system that does not
/// answer), and pumps until the first write is held: a frame as `progress`
/// answers the export's first progress call meanwhile. False when the export
/// did not start or never reached a write. For programs that link the program's library.
inline bool LxStartBlockedExport(LxExportThread& exporter, LxDocument* document, const wxString& folder,
                                 ILxProgress* progress, const std::shared_ptr<LxBlockedCall>& blocked)
{
    LxExportThread::SetBitmapWriter([blocked](const LxBitmapInfo&, LxBuffer<unsigned char>&, const wxString&) {
        blocked->Hold();
        return EIO;
    });
    exporter.SetDocument(document);
    exporter.SetFolder(folder);
    exporter.SetProgress(progress);
    const bool started = exporter.Start();
    // The export keeps the writer it started with.
    LxExportThread::SetBitmapWriter({});
    return started && LxPumpUntil([&blocked] { return blocked->Held(); });
}
