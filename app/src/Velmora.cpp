// The program: its application object takes the arguments as the system
// gives them (bytes), before wx reads or changes them.
#include <wx/app.h>
#include <wx/init.h>

#include "CLynmarApp.h"
#include "LxCommandLine.h"

int main(int argc, char** argv)
{
    auto* app = new CLynmarApp;
    app->SetPathArguments(LxCommandLine::FromBytes(argc, argv));
    wxApp::SetInstance(app);
    // Every argument is a path, taken above: wx gets the program's name alone,
    // as it would stop at a name that is not UTF-8 to ask the user about it.
    char name[] = "Velmora";
    char* program = argc > 0 && argv[0] != nullptr && !wxString::FromUTF8(argv[0]).empty() ? argv[0] : name;
    char* nameOnly[] = {program, nullptr};
    int count = 1;
    return wxEntry(count, nameOnly);
}
