/*
 * Looks up the size, internal name and readable label of an LxTypesEnum value in one table indexed
 * by the enum's numeric value. Values past index 9 fall back to size 2 and "Unknown".
 */
#include "LxTypes.h"

namespace
{
struct TypeRow
{
    unsigned size;
    const wchar_t* name;
    const wchar_t* friendly;
};

constexpr TypeRow kTypes[] = {
    {2, L"LxundefType", L"Unknown"},          {1, L"Lxint8Type", L"8 bit, signed"},
    {1, L"Lxuint8Type", L"8 bit, unsigned"},  {2, L"Lxint16Type", L"16 bit, signed"},
    {2, L"Lxuint16Type", L"16 bit, unsigned"}, {4, L"Lxint32Type", L"32 bit, signed"},
    {4, L"Lxuint32Type", L"32 bit, unsigned"}, {4, L"LxfloatType", L"float"},
    {8, L"LxdoubleType", L"double"},          {8, L"Lxint64Type", L"64 bit float"},
};
} // namespace

unsigned LxGetTypeSizeFromType(LxTypesEnum type)
{
    const unsigned index = static_cast<unsigned>(type);
    // Index 0, the undefined type, also has size 2, the same as any out-of-range value.
    return index <= 9 ? kTypes[index].size : 2;
}

const wchar_t* LxGetTypeNameFromType(LxTypesEnum type)
{
    const unsigned index = static_cast<unsigned>(type);
    return index <= 9 ? kTypes[index].name : L"Unknown";
}

const wchar_t* LxGetTypeUserFriendlyName(LxTypesEnum type)
{
    const unsigned index = static_cast<unsigned>(type);
    // Index 0 is excluded here, so the undefined type reads "Unknown" just like an out-of-range
    // value.
    return index >= 1 && index <= 9 ? kTypes[index].friendly : L"Unknown";
}
