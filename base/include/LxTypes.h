#pragma once

/// Element type of pixel data and look-up tables. Any int is a value of the
/// type (it may come from outside); the functions below answer for every one.
enum LxTypesEnum : int
{
    LxundefType = 0,
    Lxint8Type = 1,
    Lxuint8Type = 2,
    Lxint16Type = 3,
    Lxuint16Type = 4,
    Lxint32Type = 5,
    Lxuint32Type = 6,
    LxfloatType = 7,
    LxdoubleType = 8,
    Lxint64Type = 9
};

/// Bytes of one element: 1, 1, 2, 2, 4, 4, 4, 8, 8 for types 1 to 9; 2 otherwise.
unsigned LxGetTypeSizeFromType(LxTypesEnum type);
/// The enumerator's name; "Unknown" outside 0 to 9.
const wchar_t* LxGetTypeNameFromType(LxTypesEnum type);
/// A text for people ("16 bit, signed"); "Unknown" for 0 and outside 1 to 9.
const wchar_t* LxGetTypeUserFriendlyName(LxTypesEnum type);
