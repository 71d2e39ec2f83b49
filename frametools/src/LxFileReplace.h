#pragma once
#include <string>
#include <string_view>

/// The file that `path` names once its links are followed (the last link's
/// target, which need not exist); `path` itself when it is no link or a link
/// cannot be read.
std::string LxFollowLinks(const std::string& path);

/// Writes `bytes` to the file at `path` (UTF-8) through a temporary file in
/// the same folder that is flushed to disk and then renamed over the file,
/// so readers, a failure and a crash see the former contents or the new
/// ones, never a part. A link is written through to its target, and an
/// existing file keeps its mode (a new one is private to the user). 0 on
/// success, else the errno of the step that failed (the temporary file is
/// removed then).
int LxReplaceFile(const std::string& path, std::string_view bytes);
