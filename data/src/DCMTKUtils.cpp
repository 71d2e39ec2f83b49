/*
 * Looks DICOM tags up in a table of value kinds and turns element values into display text: dates
 * as year/month/day, times as two-digit hours and minutes, everything else as the raw string
 * through LxDicomTextToWx. Initialize copies the static table into a map keyed by group and
 * element, and GetValueType, GetValueProps and ConvertValueToString read that map. Initialize must
 * run before any lookup; with the map still empty every tag is VT_NONE and every value is
 * converted as plain text. GetTagName reads names from DCMTK's global data dictionary under its
 * read lock.
 */
#include "DCMTKUtils.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "DcmtkIncludes.h"
#include "LxDicomText.h"

namespace
{
// One-letter aliases keep the rows of the table below short.
constexpr DCMTKUtils::ValueType T = DCMTKUtils::VT_TIME;
constexpr DCMTKUtils::ValueType D = DCMTKUtils::VT_DATE;
constexpr DCMTKUtils::ValueType S = DCMTKUtils::VT_TEXT;
constexpr DCMTKUtils::ValueType F = DCMTKUtils::VT_DECIMALS;

// Group fills the high 16 bits and element the low 16, so each tag has one distinct key: group
// 0x0010 with element 0x0020 gives 0x00100020.
uint32_t Key(uint16_t group, uint16_t element) { return uint32_t(group) << 16 | element; }
uint32_t Key(const DcmTagKey& tag) { return Key(tag.getGroup(), tag.getElement()); }

// "20071231" → "2007/12/31": the first four characters, the two from
// position 4 and the last two, each cut short when the text is. Old dates
// with separators ("1993.04.30") take the month after the separator.
std::string DateText(const std::string& date)
{
    // A separator is assumed only for exactly ten characters with non-digits at positions 4 and 7;
    // any other length is read as packed digits.
    const bool separated = date.length() == 10 && !std::isdigit(static_cast<unsigned char>(date[4])) &&
                           !std::isdigit(static_cast<unsigned char>(date[7]));
    const size_t monthStart = separated ? 5 : 4;
    const std::string year = date.substr(0, 4);
    const std::string month = date.length() > monthStart ? date.substr(monthStart, 2) : std::string();
    // The day is the last two characters, or the whole text when shorter; "2007" gives "2007//07",
    // since nothing follows position 4 for the month.
    const std::string day = date.substr(date.length() - std::min<size_t>(2, date.length()));
    return year + "/" + month + "/" + day;
}

// "%H:%M" with two digits each, whatever the locale.
wxString TimeText(unsigned hour, unsigned minute)
{
    // Each field keeps only its last two decimal digits, so hour 9 and minute 5 give "09:05".
    const wchar_t text[] = {wchar_t(L'0' + hour / 10 % 10), wchar_t(L'0' + hour % 10), L':',
                            wchar_t(L'0' + minute / 10 % 10), wchar_t(L'0' + minute % 10), L'\0'};
    return wxString(text);
}
} // namespace

// Each row gives group, element, value type and a flag that is copied along into ValueProps; the
// VT_NONE row ends the table and is never copied into the map.
const DCMTKUtils::ValueProps DCMTKUtils::m_ValuePropsTable[] = {
    {0x0008, 0x0012, D, 0}, // InstanceCreationDate
    {0x0008, 0x0013, T, 0}, // InstanceCreationTime
    {0x0008, 0x0020, D, 1}, // StudyDate
    {0x0008, 0x0030, T, 1}, // StudyTime
    {0x0008, 0x0023, D, 0}, // ContentDate
    {0x0008, 0x0033, T, 0}, // ContentTime
    {0x0008, 0x0024, D, 0}, // OverlayDate
    {0x0008, 0x0034, T, 0}, // OverlayTime
    {0x0008, 0x0025, D, 0}, // CurveDate
    {0x0008, 0x0035, T, 0}, // CurveTime
    {0x0010, 0x21D0, D, 1}, // LastMenstrualDate
    {0x0018, 0x1012, D, 0}, // DateOfSecondaryCapture
    {0x0018, 0x1014, T, 0}, // TimeOfSecondaryCapture
    {0x0018, 0x1200, D, 0}, // DateOfLastCalibration
    {0x0018, 0x1201, T, 0}, // TimeOfLastCalibration
    {0x0018, 0x700C, D, 0}, // DateOfLastDetectorCalibration
    {0x0018, 0x700E, T, 0}, // TimeOfLastDetectorCalibration
    {0x0010, 0x0030, D, 1}, // PatientBirthDate
    {0x0010, 0x0032, T, 1}, // PatientBirthTime
    {0x0008, 0x0022, D, 1}, // AcquisitionDate
    {0x0008, 0x0032, T, 1}, // AcquisitionTime
    {0x0008, 0x0021, D, 1}, // SeriesDate
    {0x0008, 0x0031, T, 1}, // SeriesTime
    {0x0010, 0x0010, S, 1}, // PatientName
    {0x0010, 0x1010, S, 1}, // PatientAge
    {0x0010, 0x0020, S, 1}, // PatientID
    {0x0010, 0x0040, S, 1}, // PatientSex
    {0x0038, 0x0020, D, 1}, // AdmittingDate
    {0x0038, 0x0021, T, 1}, // AdmittingTime
    {0x0038, 0x0030, D, 1}, // DischargeDate
    {0x0038, 0x0032, T, 1}, // DischargeTime
    {0x0032, 0x0032, D, 1}, // StudyVerifiedDate
    {0x0032, 0x0033, T, 1}, // StudyVerifiedTime
    {0x0032, 0x0034, D, 1}, // StudyReadDate
    {0x0032, 0x0035, T, 1}, // StudyReadTime
    {0x0032, 0x1000, D, 1}, // ScheduledStudyStartDate
    {0x0032, 0x1001, T, 1}, // ScheduledStudyStartTime
    {0x0032, 0x1010, D, 1}, // ScheduledStudyStopDate
    {0x0032, 0x1011, T, 1}, // ScheduledStudyStopTime
    {0x0032, 0x1040, D, 1}, // StudyArrivalDate
    {0x0032, 0x1041, T, 1}, // StudyArrivalTime
    {0x0032, 0x1050, D, 1}, // StudyCompletionDate
    {0x0032, 0x1051, T, 1}, // StudyCompletionTime
    {0x0038, 0x001A, D, 1}, // ScheduledAdmissionDate
    {0x0038, 0x001B, T, 1}, // ScheduledAdmissionTime
    {0x0038, 0x001C, D, 1}, // ScheduledDischargeDate
    {0x0038, 0x001D, T, 1}, // ScheduledDischargeTime
    {0x0040, 0x0002, D, 1}, // ScheduledProcedureStepStartDate
    {0x0040, 0x0003, T, 1}, // ScheduledProcedureStepStartTime
    {0x0040, 0x0004, D, 1}, // ScheduledProcedureStepEndDate
    {0x0040, 0x0005, T, 1}, // ScheduledProcedureStepEndTime
    {0x0040, 0x0244, D, 1}, // PerformedProcedureStepStartDate
    {0x0040, 0x0245, T, 1}, // PerformedProcedureStepStartTime
    {0x0040, 0x0250, D, 1}, // PerformedProcedureStepEndDate
    {0x0040, 0x0251, T, 1}, // PerformedProcedureStepEndTime
    {0x0040, 0x2004, D, 1}, // IssueDateOfImagingServiceRequest
    {0x0040, 0x2005, T, 1}, // IssueTimeOfImagingServiceRequest
    {0x0028, 0x1050, F, 0}, // WindowCenter
    {0x0028, 0x1051, F, 0}, // WindowWidth
    {0x0020, 0x000E, S, 1}, // SeriesInstanceUID
    {0x0020, 0x0010, S, 1}, // StudyID
    {0x0020, 0x000D, S, 1}, // StudyInstanceUID
    {0x0000, 0x0000, VT_NONE, 0},
};

// A function-local static, so the map exists on first use whatever order static objects in other
// files are built in.
std::map<uint32_t, DCMTKUtils::ValueProps>& DCMTKUtils::ValuePropsMap()
{
    // Built before any reader thread starts; read without a lock afterwards.
    static std::map<uint32_t, ValueProps> map;
    return map;
}

void DCMTKUtils::Initialize()
{
    auto& map = ValuePropsMap();
    // Filled once: running again would write entries that other threads read.
    if (!map.empty())
        return;
    // Stops at the sentinel row; a key listed twice would keep its later row.
    for (const ValueProps* row = m_ValuePropsTable; row->type != VT_NONE; ++row)
        map[Key(row->group, row->element)] = *row;
}

DCMTKUtils::ValueType DCMTKUtils::GetValueType(const DcmTagKey& tag)
{
    const auto& map = ValuePropsMap();
    const auto found = map.find(Key(tag));
    return found == map.end() ? VT_NONE : found->second.type;
}

bool DCMTKUtils::GetValueProps(const DcmTagKey& tag, ValueProps& props)
{
    const auto& map = ValuePropsMap();
    const auto found = map.find(Key(tag));
    if (found == map.end())
        return false;
    // props is written only when the tag is found; on false it keeps what the caller passed.
    props = found->second;
    return true;
}

bool DCMTKUtils::ConvertValueToString(const DcmTagKey& tag, DcmDataset* dataset, wxString& text, bool flag)
{
    DcmElement* element = nullptr;
    // Searches the top level of the dataset only, not nested sequences; a null dataset or a
    // missing tag returns false and leaves text untouched.
    if (dataset == nullptr || dataset->findAndGetElement(tag, element, OFFalse).bad())
        return false;
    return ConvertValueToString(element, text, flag);
}

bool DCMTKUtils::ConvertValueToString(DcmElement* element, wxString& text, bool /*flag*/)
{
    if (element == nullptr)
        return false;
    OFString raw;
    // Reads the first value, normalised; an element with no readable value returns false.
    if (element->getOFString(raw, 0, OFTrue).bad())
        return false;

    switch (GetValueType(element->getTag()))
    {
    case VT_DATE:
        // An empty date leaves text as it was, yet the call still returns true.
        if (!raw.empty())
            text = LxDicomTextToWx(*element, DateText(raw.c_str()).c_str());
        break;
    case VT_TIME:
    {
        OFTime time;
        // A time that does not parse leaves text as it was while the call returns true; seconds
        // and fractions are dropped.
        if (DcmTime::getOFTimeFromString(raw, time, OFTrue).good())
            text = TimeText(time.getHour(), time.getMinute());
        break;
    }
    default:
        text = LxDicomTextToWx(*element, raw);
        break;
    }
    return true;
}

wxString DCMTKUtils::GetTagName(const DcmTagKey& tag)
{
    // rdlock hands back the dictionary with the read lock held; the name is copied into a wxString
    // before rdunlock, so nothing from the dictionary is used after the lock is released.
    const DcmDataDictionary& dictionary = dcmDataDict.rdlock();
    const DcmDictEntry* entry = dictionary.findEntry(tag, nullptr);
    // An unknown tag, or an entry without a name, yields an empty string.
    const wxString name = entry != nullptr && entry->getTagName() != nullptr ? wxString::FromUTF8(entry->getTagName())
                                                                            : wxString();
    dcmDataDict.rdunlock();
    return name;
}
