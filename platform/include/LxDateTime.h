#pragma once
#include <wx/string.h>

/// A calendar date and time stored as days since 1899-12-30 (the fraction
/// is the time of day), with a valid flag. Value type; no time zone.
class LxDateTime
{
public:
    enum DateTimeStatus
    {
        valid = 0,
        invalid = 1,
        null = 2
    };

    LxDateTime() = default;
    explicit LxDateTime(double days) : m_dt(days), m_status(valid) {}
    LxDateTime(int year, int month, int day, int hour, int minute, int second)
    {
        SetDateTime(year, month, day, hour, minute, second);
    }

    /// 0 on success; 1 and an invalid value when the parts form no date
    /// (years 100 to 9999, the usual month lengths, 24-hour time).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }

    /// Whether `days` falls on a date of years 100 to 9999, the dates this
    /// type has parts for (false for nan and infinities).
    static bool HoldsDays(double days);

    bool IsValid() const { return m_status == valid; }
    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double GetDays() const { return m_dt; }

    /// The parts; -1 when the value is not valid or out of HoldsDays.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;

    /// The local time of the machine now.
    static LxDateTime GetCurrentTime();

    bool operator==(const LxDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator<(const LxDateTime& o) const { return m_dt < o.m_dt; }

private:
    struct Parts
    {
        int year, month, day, hour, minute, second;
    };
    bool Split(Parts& parts) const;

    double m_dt = 0.0;
    DateTimeStatus m_status = null;
};

/// The user's locale's date format for wxDateTime::Format (its long form with
/// `longForm`), with the year always in four digits: a birth in 1911 and one
/// in 2011 must not read alike. An unknown format is "%Y-%m-%d".
wxString LxDateFormat(bool longForm);
