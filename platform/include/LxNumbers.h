#pragma once
#include <charconv>
#include <string>
#include <string_view>

#include <wx/string.h>

/// Numbers in Velmora's own files: always the "C" form ('.' as the decimal
/// point, no grouping), whatever the process locale is. Safe in multi-thread use.

/// Shortest text that reads back to the same double.
std::string LxNumberToText(double value);
/// `value` in the given form and precision (for example fixed with 3 digits).
std::string LxNumberToText(double value, std::chars_format form, int precision);
std::string LxNumberToText(long long value);
inline std::string LxNumberToText(int value) { return LxNumberToText(static_cast<long long>(value)); }

/// Parses a whole text (surrounding blanks allowed, a leading '+' accepted);
/// false, `value` unchanged, when anything else is left or the text is empty.
bool LxTextToNumber(std::string_view text, double& value);
bool LxTextToNumber(std::string_view text, long long& value);
bool LxTextToNumber(std::string_view text, int& value);

/// Wide forms for texts that are already wxString.
wxString LxNumberToWText(double value);
wxString LxNumberToWText(long long value);
bool LxWTextToNumber(const wxString& text, double& value);
bool LxWTextToNumber(const wxString& text, long long& value);
bool LxWTextToNumber(const wxString& text, int& value);
