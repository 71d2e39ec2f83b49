#pragma once
#include "LxColorScheme.h"
#include "LxCriticalSection.h"

/// Window width, window centre (level) and colour scheme of one image set.
/// Width and level -1 mean not set. Every access takes the record's own lock,
/// so render threads, the export thread and the UI thread may share a record.
/// Copies never share the lock.
class ViewParams
{
public:
    ViewParams() = default;
    /// Copies the values under both records' locks.
    ViewParams(const ViewParams& other);
    ViewParams& operator=(const ViewParams& other);
    void Copy(const ViewParams& other);

    double GetWW() const;
    void SetWW(double width);
    double GetWL() const;
    void SetWL(double level);
    /// A copy taken under the lock.
    LxColorScheme GetColorScheme() const;
    void SetColorScheme(const LxColorScheme& scheme);

    /// Width and level back to -1.
    void ResetWindowing();
    /// A window is set: width above 0.
    bool IsValid() const;

private:
    double _Read(const double& value) const;
    void _Write(double& target, double value);

    mutable LxCriticalSection m_lock;
    double m_width = -1.0;
    double m_level = -1.0;
    LxColorScheme m_colorScheme{LxColorSchemeBlackWhite};
};
