#pragma once

/// What opening a list of files takes in; other values open nothing.
enum LxOpenMode
{
    /// The given files.
    LxOpenFiles = 3,
    /// The given files and every file of their folders that belongs to one of their series.
    LxOpenRelated = 4
};
