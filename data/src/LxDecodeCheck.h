#pragma once
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

#include "DcmtkIncludes.h"

class DcmPixelSequence;

/// Why the last refused decode on this thread was refused, for the message
/// that names the file. The codecs set it; LxDICOMFile takes it (and so
/// empties it) when DCMTK reports the failure.
void LxSetDecodeFailure(const wxString& reason);
wxString LxTakeDecodeFailure();

/// Checks, before any decoder allocates the size the header declares, that
/// the compressed frames of `sequence` can be what the header says: the
/// declared size is at most LxMaxDecodedBytes, there is a fragment for every
/// frame, the first JPEG or JPEG 2000 codestream has the declared width,
/// height and components, and every RLE frame is whole (DCMTK's RLE decoder
/// reads past a fragment whose header offsets leave it, and completes short
/// segments with zeros). False, with the reason, when one of these fails;
/// true when the header cannot be read (the decoder refuses it) and where a
/// codestream's size cannot be found. Call with the owning file's lock held.
bool LxCheckEncapsulatedFrames(DcmItem& dataset, DcmPixelSequence& sequence, E_TransferSyntax syntax,
                               wxString& reason);

/// Checks one RLE frame: its header's segment count is 1 to 15 and equals
/// `segments`, the offsets increase and lie inside the frame, and every
/// segment decodes to at least `segmentLength` bytes.
bool LxCheckRleFrame(const Uint8* frame, size_t length, unsigned segments, size_t segmentLength, wxString& reason);

/// The largest pixel data a decoder may be asked for: what one DCMTK element
/// holds (4 GiB − 2), and at most half the machine's memory.
std::uint64_t LxMaxDecodedBytes();
