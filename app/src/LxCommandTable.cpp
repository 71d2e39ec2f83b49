/*
 * Maps command ids to a handler and optional enable and tick rules, and answers command and
 * update-UI events for the ids it holds. A false return tells the caller the id is not registered
 * here, and adding an id again replaces its entry.
 */
#include "LxCommandTable.h"

#include <utility>

#include <wx/event.h>

void LxCommandTable::Add(int id, Handler handler, Rule enabled, Rule ticked)
{
    m_commands[id] = Command{std::move(handler), std::move(enabled), std::move(ticked)};
}

bool LxCommandTable::Execute(wxCommandEvent& event) const
{
    const auto found = m_commands.find(event.GetId());
    if (found == m_commands.end())
        return false;
    // A copy: the handler may register commands while it runs.
    const Handler handler = found->second.handler;
    // An id registered with an empty handler still returns true.
    if (handler)
        handler(event);
    return true;
}

bool LxCommandTable::UpdateUI(wxUpdateUIEvent& event) const
{
    const auto found = m_commands.find(event.GetId());
    if (found == m_commands.end())
        return false;
    const Command& command = found->second;
    // A command registered without an enable rule shows as enabled.
    event.Enable(!command.enabled || command.enabled());
    if (command.ticked)
        event.Check(command.ticked());
    return true;
}
