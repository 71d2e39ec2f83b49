/*
 * Traces a block: _Enter logs an opening line and indents the lines that follow, and the
 * destructor, only after _Enter has run, removes the indent and logs a closing line with the time
 * spent, measured on the steady clock.
 */
#include "LxLogBlock.h"

#include "LxLog.h"

bool LxLogBlock::_IsTraced(int level)
{
    return level <= LxLog::Instance()->GetTraceLevel();
}

void LxLogBlock::_Enter(int level, const wxString& text)
{
    m_level = level;
    m_text = text;
    LxLog* log = LxLog::Instance();
    log->Trace(level, L"{ // %s - entering", m_text.wc_str());
    log->IncIndent();
    m_start = std::chrono::steady_clock::now();
    m_active = true;
}

LxLogBlock::~LxLogBlock()
{
    if (!m_active)
        return;
    const long elapsed = long(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count());
    LxLog* log = LxLog::Instance();
    // The indent is lowered before the closing line so that it lines up with the opening one.
    log->DecIndent();
    log->Trace(m_level, L"} // %s - leaving (took %ld ms)", m_text.wc_str(), elapsed);
}
