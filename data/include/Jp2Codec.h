#pragma once
#include <cstddef>

#include <wx/string.h>

#include "LxTypes.h"

/// Registers the JPEG 2000 decoder (lossless only and lossy syntaxes) in
/// DCMTK's codec list; nothing when it is registered already. The data
/// library's initialisation calls it; loader or UI thread, while no other
/// thread decodes.
void RegisterJp2Codec();
/// Removes the decoder again and deletes it with its parameter; nothing when
/// it is not registered. Same threads as RegisterJp2Codec.
void UnregisterJp2Codec();
/// Whether the decoder is registered now.
bool IsJp2CodecRegistered();

/// What DecodeJp2Frame found out beside the pixels.
struct Jp2FrameInfo
{
    /// The codestream's multi-component transform (RCT or ICT) was undone by
    /// the decoder: three components came out as R, G and B.
    bool colourTransformUndone = false;
    /// Why decoding failed; empty on success.
    wxString error;
};

/// Decodes one JPEG 2000 codestream (a bare codestream or one in a JP2 file
/// wrapper) of `inputLength` bytes into `output`: `rows` × `columns` ×
/// `samples` elements of `elementType` (1 to 4: 8 or 16 bits, signed or
/// not), colour interleaved (R, G, B, R, …). Chroma components of lower
/// resolution are resized to full size. The element type and `bitsStored`
/// decide the values, whatever the codestream says: each sample is masked to
/// `bitsStored` bits (0: all bits of the type) and sign-extended for the
/// signed types. False, with the reason in `info`, when the codestream is
/// damaged, truncated or does not have exactly that size and sample count;
/// `output` may then be partly written. Any thread; uses decoding threads
/// from Jp2ThreadBudget.
bool DecodeJp2Frame(int rows, int samples, const unsigned char* input, size_t inputLength, LxTypesEnum elementType,
                    int columns, void* output, int bitsStored = 0, Jp2FrameInfo* info = nullptr);

/// The decoding threads of all JPEG 2000 decodes running at once: as many as
/// the machine has cores, so that several caching threads together never
/// oversubscribe it. Safe in multi-thread use.
class Jp2ThreadBudget
{
public:
    /// The size of the budget: the number of cores (at least 1).
    static unsigned Total();
    /// Threads not taken now.
    static unsigned Available();
    /// Takes up to `wanted` threads, as many as are free (maybe none).
    static unsigned Acquire(unsigned wanted);
    /// Gives back what Acquire took.
    static void Release(unsigned count);
};
