/*
 * Writes log lines to a file whose folder and name default to the executable's. The path is
 * settled lazily, on the first line or the first GetLogPath call. The file is opened and closed
 * for each line. When the asked name cannot be used, the logger moves to the name the open or
 * lookup gives instead, or, when there is none, marks itself failed. A recursive mutex serialises
 * all of this.
 */
#include "LxFileLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
#include "LxOwnFileName.h"
#include "LxPathText.h"

void LxFileLogger::SetLog(const wxString& folder, const wxString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_folder = folder;
    m_name = name;
}

void LxFileLogger::SetMaxSize(long bytes, bool deleteWhenFull)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_maxSize = bytes;
    m_deleteWhenFull = deleteWhenFull;
}

void LxFileLogger::LogMessage(Type type, int, int indent, const wchar_t* format, va_list args)
{
    // A failed logger drops the line before taking the lock or formatting anything.
    if (IsFailed())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);

    wxString line;
    LxLog::GetMessagePrefix(type, line);
    // Each indent level adds ". ", so an indent of 2 puts ". . " before the text.
    for (int i = 0; i < indent; ++i)
        line += L". ";
    line += LxFormatV(format, args);
    line += L"\n";

    if (!Inited())
        Init();
    ProcessFileSize();

    // Open for one line only, so other programs may read or delete the file.
    const LxOwnFileOpening opening = LxOpenOwnFileOrNext(m_path.GetPath(), O_WRONLY | O_CREAT | O_APPEND);
    // When the open passed over the asked name, the logger adopts the file it did open, or it
    // fails when noName is set.
    if (!opening.passedOver.empty())
        _MoveOn(opening.passedOver, opening.noName ? wxString() : opening.path);
    const int fd = opening.fd;
    if (fd < 0)
        return; // reporting would recurse into the log
    const std::string bytes = LxToFs(line);
    size_t done = 0;
    // The loop is needed because write may take fewer bytes than asked. A zero or failing write
    // drops the rest of the line.
    while (done < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
}

wxString LxFileLogger::GetLogPath()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!Inited())
        Init();
    if (IsFailed())
        return wxString();
    wxString passedOver;
    const wxString name = LxFindOwnFileName(m_path.GetPath(), passedOver);
    if (!passedOver.empty())
        _MoveOn(passedOver, name);
    return IsFailed() ? wxString() : m_path.GetPath();
}

void LxFileLogger::_MoveOn(const wxString& passedOver, const wxString& name)
{
    const wxString asked = m_path.GetPath();
    wxString told;
    // An empty name means no usable file was found, so the logger is marked failed and the path
    // stays as asked.
    if (name.empty())
    {
        SetFailed(true);
        told = LxFormat(L"The log file %s is not used (%s), nor any name after it: the program runs without a log file",
                        asked.wc_str(), passedOver.wc_str());
    }
    else
    {
        m_path = LxPath(name);
        told = LxFormat(L"The log file %s is not used (%s): the log goes to %s", asked.wc_str(), passedOver.wc_str(),
                        name.wc_str());
    }
    // The console, since the log itself has no file to say it in; once, not at every line.
    if (m_toldConsole)
        return;
    m_toldConsole = true;
    std::fputs((LxToFs(told) + "\n").c_str(), stderr);
    std::fflush(stderr);
}

void LxFileLogger::Init()
{
    wxString folder = m_folder;
    wxString name = m_name;
    if (folder.empty() || name.empty())
    {
        const LxPath exe(LxExecutablePath());
        if (folder.empty())
            folder = exe.GetDir();
        if (name.empty())
            name = exe.GetFileName();
    }
    if (!LxFileTools::IsDirectory(folder))
        LxFileTools::MakeDir(folder);
    LxFileTools::DeleteExtraFiles(folder, 3, L"*.qorlog");
    LxPath path(LxFileTools::CombinePath(folder, name));
    // A name without an extension gets .qorlog, so "app" becomes "app.qorlog", while "app.txt"
    // stays as it is.
    if (path.GetExt().empty())
        path = LxPath(path.GetPath() + L".qorlog");
    m_path = path;
}

void LxFileLogger::ProcessFileSize()
{
    // Only the user's own regular file: opening anything else to measure it
    // might wait on a pipe, and the open passes such a name over anyway.
    struct stat st;
    if (lstat(LxToFs(m_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return;
    // A file below m_maxSize is left alone. At or above it, the file is deleted when
    // deleteWhenFull was set, and otherwise the path is passed to MakeSureUniqueFileName.
    if (st.st_size < m_maxSize)
        return;
    if (m_deleteWhenFull)
        LxFileTools::DeleteFileW(m_path);
    else
        LxFileTools::MakeSureUniqueFileName(m_path);
}
