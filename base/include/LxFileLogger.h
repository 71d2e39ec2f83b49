#pragma once
#include <atomic>
#include <mutex>

#include <wx/string.h>

#include "LxLogger.h"
#include "LxPath.h"

/// The log sink that appends lines to a text file (UTF-8, LF line ends).
/// The file is open only while one line is written, so other programs may
/// read or delete it at any time. It is only ever the user's own regular
/// file: a link at its name is not followed, a pipe not waited on, a file of
/// another user not written; the logger moves on to the next name that is
/// free or the user's own (Velmora1.qorlog, …), or runs without a file, and
/// says so once on stderr. Any thread may log through it; one mutex
/// serialises whole messages. Configure it before it is added to the log.
class LxFileLogger : public LxLogger
{
public:
    LxFileLogger() = default;
    LxFileLogger(const LxFileLogger&) = delete;
    LxFileLogger& operator=(const LxFileLogger&) = delete;

    /// Folder and file name without extension; an empty part defaults to the
    /// executable's folder or name. The file gets ".qorlog" unless the name
    /// has an extension. Call before the first message.
    void SetLog(const wxString& folder, const wxString& name);
    /// When the file has reached `bytes`, it is deleted (deleteWhenFull) or
    /// the logger moves on to the next free name (Velmora1.qorlog, ...).
    void SetMaxSize(long bytes, bool deleteWhenFull);
    long GetMaxSize() const { return m_maxSize; }
    /// While failed, every message is dropped.
    bool IsFailed() const { return m_failed.load(std::memory_order_relaxed); }
    void SetFailed(bool failed) { m_failed.store(failed, std::memory_order_relaxed); }

    void LogMessage(Type type, int level, int indent, const wchar_t* format, va_list args) override;
    bool IsAutoDelete() const override { return true; }

    /// The file the lines go to: the path the first message settled, or, before
    /// any message, the one settled now (so the folder exists afterwards). It
    /// moves on to "Velmora1.qorlog", … when a full file is kept or the name
    /// is not the user's own file; empty when the logger runs without a
    /// file (or is failed). Any thread.
    wxString GetLogPath();

protected:
    /// The file's path is known.
    bool Inited() const { return !m_path.IsEmpty(); }
    const LxPath& GetFilePath() const { return m_path; }
    /// Settles the path: creates the folder, prunes old logs, adds ".qorlog".
    void Init();
    /// Deletes a full file or moves on to a free name.
    void ProcessFileSize();

private:
    /// The name was passed over (`passedOver` says why): the lines go to
    /// `name` from now on, or nowhere when it is empty. The console hears it once.
    void _MoveOn(const wxString& passedOver, const wxString& name);

    friend class LxFileLoggerTestAccess;

    long m_maxSize = 0xA00000;
    bool m_deleteWhenFull = true;
    LxPath m_path;
    wxString m_folder;
    wxString m_name;
    std::atomic<bool> m_failed{false};
    bool m_toldConsole = false;
    std::recursive_mutex m_mutex;
};
