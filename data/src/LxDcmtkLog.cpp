#include "LxDcmtkLog.h"

#include <mutex>

#include <dcmtk/config/osconfig.h>

#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/logger.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>

#include "LxDICOMFile.h"
#include "LxLog.h"

namespace
{
namespace oflog = dcmtk::log4cplus;

thread_local LxDcmtkLogScope* t_scope = nullptr;
thread_local bool t_quiet = false;

constexpr const char* kAppenderName = "Velmora";

// DCMTK's text as it came: UTF-8 when it is valid, else byte by byte (Latin-1),
// since messages quote values read from damaged files.
wxString MessageText(const OFString& message)
{
    wxString text = wxString::FromUTF8(message.c_str(), message.length());
    if (text.empty() && !message.empty())
        text = wxString(message.c_str(), wxConvISO8859_1, message.length());
    return text;
}

class VelmoraAppender : public oflog::Appender
{
public:
    VelmoraAppender() { setName(kAppenderName); }
    ~VelmoraAppender() override { destructorImpl(); }
    void close() override { closed = true; }

protected:
    // Called under the appender's own lock, on the thread that logged.
    void append(const oflog::spi::InternalLoggingEvent& event) override
    {
        if (t_quiet)
            return;
        const wxString text = MessageText(event.getMessage());
        const bool error = event.getLogLevel() >= oflog::ERROR_LOG_LEVEL;
        LxLog* log = LxLog::Instance();
        LxDcmtkLogScope* scope = t_scope;
        if (scope == nullptr)
        {
            if (error)
                log->ReportWarning(L"DCMTK: %s", text.wc_str());
            else
                log->Trace(3, L"DCMTK: %s", text.wc_str());
            return;
        }
        int& lines = scope->Lines();
        if (lines > kLxDcmtkLinesPerFile)
            return;
        if (++lines > kLxDcmtkLinesPerFile)
        {
            log->Trace(3, L"DCMTK: further messages about \"%s\" are left out", scope->Path().wc_str());
            return;
        }
        if (error)
            log->ReportWarning(L"DCMTK: %s (\"%s\")", text.wc_str(), scope->Path().wc_str());
        else
            log->Trace(3, L"DCMTK: %s (\"%s\")", text.wc_str(), scope->Path().wc_str());
    }
};

std::mutex g_installMutex;
bool g_installed = false;
} // namespace

void LxDcmtkLogInstall()
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (g_installed)
        return;
    oflog::Logger root = oflog::Logger::getRoot();
    root.removeAllAppenders();
    root.addAppender(oflog::SharedAppenderPtr(new VelmoraAppender));
    // DCMTK's warnings tell how it tolerated a non-conforming file (a megabyte
    // of zeros after the pixel data gives half a million of them); building
    // them alone costs more than reading the file. Its errors are enough.
    root.setLogLevel(oflog::ERROR_LOG_LEVEL);
    g_installed = true;
}

void LxDcmtkLogRemove()
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (!g_installed)
        return;
    // DCMTK's own set-up: its messages on the standard error.
    OFLog::configure(OFLogger::WARN_LOG_LEVEL);
    g_installed = false;
}

LxDcmtkLogScope::LxDcmtkLogScope(const wxString& path, int& lines) : m_path(path), m_lines(lines), m_outer(t_scope)
{
    t_scope = this;
}

LxDcmtkLogScope::LxDcmtkLogScope(LxDICOMFile& file) : LxDcmtkLogScope(file.m_path, file.m_dcmtkLines)
{
}

LxDcmtkLogScope::~LxDcmtkLogScope()
{
    t_scope = m_outer;
}

LxDcmtkLogQuiet::LxDcmtkLogQuiet() : m_outer(t_quiet)
{
    t_quiet = true;
}

LxDcmtkLogQuiet::~LxDcmtkLogQuiet()
{
    t_quiet = m_outer;
}
