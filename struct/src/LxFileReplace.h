#pragma once
#include <string>
#include <string_view>

/// Writes `bytes` to the file at `path` (UTF-8) through a temporary file in
/// the same folder that is flushed to disk and then renamed over `path`, so
/// readers, a failure and a crash see the former contents or the new ones,
/// never a part. 0 on success, else the errno of the step that failed (the
/// temporary file is removed then).
int LxReplaceFile(const std::string& path, std::string_view bytes);
