#pragma once

/// The plane read from or shown of an image.
enum EOrientation
{
    XY = 1, ///< a slice as stored
    XZ = 2,
    YZ = 3
};
