#pragma once
#include <cstddef>

#include <wx/string.h>

#include "DcmtkIncludes.h"

class DcmPixelSequence;

/// Why the last refused decode on this thread was refused, for the message
/// that names the file. The codecs set it; LxDICOMFile takes it (and so
/// empties it) when DCMTK reports the failure.
void LxSetDecodeFailure(const wxString& reason);
wxString LxTakeDecodeFailure();

/// Checks the compressed frames of `sequence` that DCMTK's own decoders read
/// past their fragment (RLE headers whose offsets leave it) or complete with
/// zeros (RLE segments and JPEG streams cut short). False, with the reason,
/// when a frame is damaged or truncated; true for other syntaxes and for
/// frames that cannot be told apart. Call with the owning file's lock held.
bool LxCheckEncapsulatedFrames(DcmItem& dataset, DcmPixelSequence& sequence, E_TransferSyntax syntax,
                               wxString& reason);

/// Checks one RLE frame: its header's segment count is 1 to 15 and equals
/// `segments`, the offsets increase and lie inside the frame, and every
/// segment decodes to at least `segmentLength` bytes.
bool LxCheckRleFrame(const Uint8* frame, size_t length, unsigned segments, size_t segmentLength, wxString& reason);
