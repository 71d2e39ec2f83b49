#pragma once

/// The plane read from or shown of an image. Any int is a value of the type;
/// readers refuse the ones not listed.
enum EOrientation : int
{
    XY = 1, ///< a slice as stored
    XZ = 2,
    YZ = 3
};
