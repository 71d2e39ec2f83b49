/*
 * Converts between civil date-times and a day count that has 1899-12-30 as day 0 and the time of
 * day as its fraction. SetDateTime checks the parts and stores the count with a status. Each
 * getter runs Split anew and gives -1 when the value is invalid or out of range. LxDateFormat
 * adapts the locale's date format to four-digit years.
 */
#include "LxDateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <wx/intl.h>

namespace
{
// Days between 1970-01-01 and the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // Years start in March so that the leap day ends one; 1970-01-01 becomes day 306 of year 1969,
    // and the result is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    // This is the inverse of DaysFromCivil: z = 0 gives 1970-01-01.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}

// 1899-12-30 is day 0 of the stored scale.
constexpr long long kEpochShift = -25569; // DaysFromCivil(1899, 12, 30)
// 0100-01-01 and the day after 9999-12-31 on that scale; before the epoch
// the time of day counts away from zero, so a day ends one below its number.
constexpr double kFirstDay = -657434.0;
constexpr double kDayAfterLast = 2958466.0;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12, so SetDateTime tests the month before it calls this; February has 29 days
    // in 2000 and 28 in 1900.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}
} // namespace

// Returns 0 and sets a valid status on success; any part out of range gives 1, an invalid status
// and a zero count.
int LxDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    // 1970-01-01 gives 0 - (-25569) = 25569.
    const long long days = DaysFromCivil(year, unsigned(month), unsigned(day)) - kEpochShift;
    // 1899-12-29 06:00 gives days -1 and fraction 0.25, which is stored as -1.25.
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before the epoch the fraction counts away from zero, as the scale defines.
    m_dt = days >= 0 ? double(days) + fraction : double(days) - fraction;
    m_status = valid;
    return 0;
}

bool LxDateTime::HoldsDays(double days)
{
    // Keeps the count where whole days fit a long long; -657434.5 (midday of 0100-01-01) passes
    // and -657435 does not.
    return days > kFirstDay - 1.0 && days < kDayAfterLast;
}

bool LxDateTime::Split(Parts& p) const
{
    // Out of range the conversion to whole days would overflow.
    if (m_status != valid || !HoldsDays(m_dt))
        return false;
    const double whole = std::trunc(m_dt);
    // fabs undoes the away-from-zero sign: -1.25 gives day -1 and 21600 seconds, which is 06:00 on
    // 1899-12-29.
    double fraction = std::fabs(m_dt - whole);
    long long days = (long long)whole;
    long long secs = std::llround(fraction * 86400.0);
    // Rounding can reach a whole day: 2.9999999 gives 86400 seconds, so the result becomes day 3
    // at 00:00:00.
    if (secs >= 86400)
    {
        secs -= 86400;
        days += m_dt >= 0 ? 1 : -1;
    }
    CivilFromDays(days + kEpochShift, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    return true;
}

int LxDateTime::GetYear() const { Parts p{}; return Split(p) ? p.year : -1; }
int LxDateTime::GetMonth() const { Parts p{}; return Split(p) ? p.month : -1; }
int LxDateTime::GetDay() const { Parts p{}; return Split(p) ? p.day : -1; }
int LxDateTime::GetHour() const { Parts p{}; return Split(p) ? p.hour : -1; }
int LxDateTime::GetMinute() const { Parts p{}; return Split(p) ? p.minute : -1; }
int LxDateTime::GetSecond() const { Parts p{}; return Split(p) ? p.second : -1; }

LxDateTime LxDateTime::GetCurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_sec is 60 on a leap second; it is held to 59, the most SetDateTime accepts.
    return LxDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      std::min(local.tm_sec, 59));
}

// Returns the locale's long or short date format with each two-digit year made four-digit:
// "%d.%m.%y" gives "%d.%m.%Y".
wxString LxDateFormat(bool longForm)
{
    const wxString format =
        wxLocale::GetInfo(longForm ? wxLOCALE_LONG_DATE_FMT : wxLOCALE_SHORT_DATE_FMT, wxLOCALE_CAT_DATE);
    if (format.empty())
        return L"%Y-%m-%d";
    wxString full;
    for (size_t i = 0; i < format.length(); ++i)
    {
        const wxUniChar c = format[i];
        // A '%' at the very end of the format is copied as it is.
        if (c != L'%' || i + 1 == format.length())
        {
            full += c;
            continue;
        }
        const wxUniChar conversion = format[++i];
        if (conversion == L'y')
            full += L"%Y";
        else if (conversion == L'D' || conversion == L'x') // both "%m/%d/%y" where the locale has no form of its own
            full += L"%m/%d/%Y";
        else
            full << L'%' << conversion;
    }
    return full;
}
