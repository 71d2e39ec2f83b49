#include "LxCriticalSection.h"

// Out of line so the class has one vtable and type record for dynamic_cast across libraries.
LxCriticalSection::~LxCriticalSection() = default;
