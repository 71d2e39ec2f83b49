// The program: its application object takes the arguments as the system
// gives them (bytes), before wx reads or changes them.
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "CLynmarApp.h"
#include "LxCommandLine.h"

int main(int argc, char** argv)
{
    auto* app = new CLynmarApp;
    std::vector<wxString> notUtf8;
    std::vector<wxString> arguments = LxCommandLine::FromBytes(argc, argv, notUtf8);
    app->SetPathArguments(std::move(arguments), std::move(notUtf8));
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
