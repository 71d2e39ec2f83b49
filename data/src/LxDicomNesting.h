#pragma once
#include <string>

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
/// found so far and leaves the rest to DCMTK. `fsPath` is in the file
/// system's bytes; a file that cannot be read answers 0. Any thread.
int LxMeasureNesting(const std::string& fsPath, int limit);
