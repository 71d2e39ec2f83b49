#include "LxFileLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include "LxFileTools.h"
#include "LxFormat.h"
#include "LxLog.h"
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
    if (IsFailed())
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);

    wxString line;
    LxLog::GetMessagePrefix(type, line);
    for (int i = 0; i < indent; ++i)
        line += L". ";
    line += LxFormatV(format, args);
    line += L"\n";

    if (!Inited())
        Init();
    ProcessFileSize();

    // Open for one line only, so other programs may read or delete the file.
    const int fd = open(LxToFs(m_path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return; // reporting would recurse into the log
    const std::string bytes = LxToFs(line);
    size_t done = 0;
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
    return m_path.GetPath();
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
    if (path.GetExt().empty())
        path = LxPath(path.GetPath() + L".qorlog");
    m_path = path;
}

void LxFileLogger::ProcessFileSize()
{
    if (!LxFileTools::FileExists(m_path))
        return;
    if (LxFileTools::GetFileLength(m_path) < m_maxSize)
        return;
    if (m_deleteWhenFull)
        LxFileTools::DeleteFileW(m_path);
    else
        LxFileTools::MakeSureUniqueFileName(m_path);
}
