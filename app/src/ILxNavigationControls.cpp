/*
 * Converts between the slice and time number boxes and zero-based positions: a box shows a number
 * one higher than the value read from it or written to it. Writing also moves the matching slider.
 */
#include "ILxNavigationControls.h"

#include <charconv>
#include <climits>
#include <string>
#include <system_error>

#include "LxCommandIds.h"

bool LxReadNumberBox(const ILxNavigationControls& controls, int id, int& value)
{
    if (id == LX_ID_CURRENT_IMAGE_SET)
    {
        value = controls.GetCurrentImageSet();
        return true;
    }
    // Any other id is not a number box, and nothing is written to value.
    if (id != LX_ID_GOTO_SLICE && id != LX_ID_GOTO_TIME)
        return false;
    const std::string text = controls.GetBoxText(id).Strip(wxString::both).utf8_string();
    const char* first = text.data();
    const char* const last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    // A sign left over ("+-1") is no number.
    if (first == last || ((*first < '0' || *first > '9') && *first != '-'))
        return false;
    long long number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // A number too long for long long is set to the limit of its sign, then clamped to int like
    // any other number.
    if (error == std::errc::result_out_of_range)
        number = *first == '-' ? LLONG_MIN : LLONG_MAX;
    // Clamped so that subtracting one stays inside int: "-9999999999" becomes INT_MIN + 1, then
    // INT_MIN.
    if (number <= INT_MIN)
        number = INT_MIN + 1LL;
    if (number > INT_MAX)
        number = INT_MAX;
    // Box text "12" gives 11, and "+1" gives 0.
    value = int(number - 1);
    return true;
}

void LxWriteNumberBox(ILxNavigationControls& controls, int box, int value)
{
    int slider = 0;
    if (box == LX_ID_GOTO_SLICE)
        slider = LX_ID_SLICE_SLIDER;
    else if (box == LX_ID_GOTO_TIME)
        slider = LX_ID_TIME_SLIDER;
    else
        return;
    controls.SetSliderPos(slider, value);
    // At INT_MAX the box shows INT_MAX itself, because adding one would overflow.
    controls.SetBoxText(box, wxString::Format(L"%d", value < INT_MAX ? value + 1 : value));
}
