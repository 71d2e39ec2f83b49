#pragma once

/// Why a name was passed over as a file of the user's own to write.
enum class LxOwnFileRefusal
{
    None,
    Link,           ///< a symbolic link, never followed
    NotRegularFile, ///< a pipe, a device, a socket
    OtherOwner,     ///< a regular file of another user
};

/// Opens the file at `path` for writing only when it is, or is created as, a
/// regular file of the effective user (root included): a link is not
/// followed, a pipe is not waited on, a device is not opened and a file of
/// another user is not touched. `flags` are open's (O_WRONLY with O_CREAT,
/// O_APPEND, … but never O_TRUNC: truncate once the descriptor is known to
/// be the user's). A folder at the name is tried and fails as open fails.
/// The descriptor (close-on-exec), or -1: with `refusal` telling why when
/// the name was passed over, else with errno from the open. Any thread.
int LxOpenOwnFile(const char* path, int flags, LxOwnFileRefusal& refusal);

/// What lies at `path` without opening it or following a link: None when
/// nothing, a folder or a regular file of the effective user.
LxOwnFileRefusal LxCheckOwnFileName(const char* path);

/// "it is a link", "it is not a regular file", "it belongs to another user"; empty for None.
const char* LxOwnFileRefusalText(LxOwnFileRefusal refusal);
