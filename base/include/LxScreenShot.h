#pragma once
#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "LxBuffer.h"

class LxMemDC;
class wxWindow;

/// The information header of a Windows bitmap, field for field; 40 bytes in a file.
struct LxBitmapInfoHeader
{
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    /// Positive: rows run bottom-up.
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    /// Bytes of pixels: rows padded to a multiple of 4 bytes.
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

/// The description of a bitmap's pixels. Captures are 24-bit: no colour table.
struct LxBitmapInfo
{
    LxBitmapInfoHeader bmiHeader;
};

/// Uncompressed pixels (biCompression).
constexpr uint32_t LX_BI_RGB = 0;

/// Captures of a surface or a window as 24-bit pixels (blue, green, red,
/// rows padded to 4 bytes, bottom row first), copies of a window to the
/// clipboard, and Windows bitmap files.
class LxScreenShot
{
public:
    /// Copies the window's client area to the clipboard as a bitmap. False
    /// for a null window (the clipboard is left alone), a window that cannot
    /// paint itself (LxPrintClient), or a clipboard that refuses. UI thread only.
    static bool CopyScreenShotToClipboard(wxWindow* window);
    /// Captures the window's client area, exactly its client size, as the
    /// window paints itself (LxPrintClient). UI thread only.
    static bool MakeScreenShot(wxWindow* window, LxBitmapInfo& info, LxBuffer<unsigned char>& pixels);
    /// Captures width × height pixels at (x, y) of a surface; pixels outside
    /// it are black. False for a null surface, one without pixels, an empty
    /// size, or more than 4 GB of pixels. Any thread that holds the surface.
    static bool MakeScreenShot(const LxMemDC* dc, int x, int y, int width, int height, LxBitmapInfo& info,
                               LxBuffer<unsigned char>& pixels);
    /// A new surface holding width × height pixels at (x, y) of `dc`; the
    /// caller owns it. Null for a null surface or when it cannot be created.
    static std::unique_ptr<LxMemDC> MakeBitmap(const LxMemDC* dc, int x, int y, int width, int height);
    /// Describes width × height pixels of 24 bits (blue, green, red; rows
    /// padded to 4 bytes, bottom row first), as captures and bitmap files hold
    /// them. False for an empty size or more pixel bytes than a bitmap file holds.
    static bool Init24BitInfo(int width, int height, LxBitmapInfo& info);
    /// Writes a Windows bitmap file, the one writer of them: 14-byte file header, the 40-byte info
    /// header, then the first biSizeImage bytes of `pixels`. An existing file
    /// is replaced whole or not at all (LxFileTools::ReplaceFile): a failed
    /// write leaves the former file, or none. False when the buffer is empty
    /// or shorter than biSizeImage (`error` EINVAL), or when the file cannot
    /// be written (`error` as LxFileTools::ReplaceFile gives it: also when
    /// the path leads to no regular file, which is never waited for).
    static bool SaveBitmap(const LxBitmapInfo& info, LxBuffer<unsigned char>& pixels, const wxString& path,
                           int* error = nullptr);
};
