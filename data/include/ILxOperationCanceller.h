#pragma once

/// Asked by long plane reads whether to stop; a reader that sees true stops at
/// its next poll and reports failure. Called on the reading thread, so an
/// implementation answers from a flag that any thread may set.
class ILxOperationCanceller
{
public:
    virtual bool WasOperationCancelled() = 0;

protected:
    // Implementations are owned by their own classes, never deleted through this.
    ~ILxOperationCanceller() = default;
};
