#pragma once

class ILxOperationCanceller;

/// How deep the sequences of a stored DICOM file nest, found by walking its
/// element headers without building a data set: DCMTK's reader recurses once
/// per level, so a file nested thousands of levels deep overflows the stack
/// of the thread that loads it, while this walk keeps its levels in a vector.
/// The walk reads what DCMTK reads (preamble and meta header, explicit or
/// implicit VR, either byte order, deflated data sets, sequences of unknown
/// VR) and skips every value it does not descend into.
///
/// Answers the deepest nesting of sequences met, stopping as soon as it
/// exceeds `limit`. Where the encoding is damaged the walk ends with the depth
/// found so far and leaves the rest to DCMTK, and it ends early where the
/// bytes left cannot nest beyond `limit`. `fd` is a descriptor of the file,
/// read at positions of the walk's own (it is neither moved nor closed); a
/// file that cannot be read answers 0. When `canceller` asks to stop, the walk
/// ends soon with the depth found so far. Any thread.
int LxMeasureNesting(int fd, int limit, ILxOperationCanceller* canceller = nullptr);

/// Whether a stored file starts as DICOM: with the preamble and "DICM", or
/// with an element that a data set may start with (a group of a stored data
/// set, a value length within the file). DCMTK would read anything else
/// element by element to its end, which for a large file of zeros takes
/// minutes. Reads at most the first 132 bytes of the file of `fd`, which is
/// neither moved nor closed. Any thread.
bool LxStartsAsDicom(int fd);
