#pragma once
#include <functional>
#include <map>

class wxCommandEvent;
class wxUpdateUIEvent;

/// The commands of one document: each id registered once with what it does,
/// when it is enabled and when it is ticked. Menus, the ribbon, keys and
/// tests only post ids; the frame asks the table for wxEVT_MENU and
/// wxEVT_UPDATE_UI. UI thread.
class LxCommandTable
{
public:
    /// What the command does; the event carries a gallery's or a slider's choice.
    using Handler = std::function<void(wxCommandEvent& event)>;
    using Rule = std::function<bool()>;

    /// Registers the command (replacing one of that id). An empty `enabled`
    /// means always enabled; an empty `ticked` means the command has no tick.
    void Add(int id, Handler handler, Rule enabled = {}, Rule ticked = {});
    bool Has(int id) const { return m_commands.count(id) != 0; }

    /// Runs the command's handler; false when the id is not registered.
    /// The handler checks its own conditions: a command whose conditions
    /// are not met does nothing.
    bool Execute(wxCommandEvent& event) const;
    /// Answers the update with the command's rules; false when the id is not registered.
    bool UpdateUI(wxUpdateUIEvent& event) const;

private:
    struct Command
    {
        Handler handler;
        Rule enabled;
        Rule ticked;
    };

    std::map<int, Command> m_commands;
};
