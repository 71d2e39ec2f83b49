#pragma once
#include <string>
#include <vector>

/// Runs a program found in PATH with `arguments` (the first is the program),
/// its output discarded; its exit status, or -1 when it cannot run or ends by a signal.
int LxRunTool(const std::vector<std::string>& arguments);

/// The same, keeping what the program writes to stdout in `output`.
int LxRunTool(const std::vector<std::string>& arguments, std::string& output);
