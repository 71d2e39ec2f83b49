#include "LxDataLibrary.h"

#include <mutex>

#include "DCMTKUtils.h"
#include "DcmtkIncludes.h"
#include "Jp2Codec.h"
#include "LxDcmtkLog.h"
#include "LxLog.h"

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>

namespace
{
std::mutex g_stateMutex;
bool g_initialized = false;

// Initialises the library when it is loaded and terminates it when it is unloaded.
struct LibraryLifetime
{
    LibraryLifetime() { LxDataInitialize(); }
    ~LibraryLifetime() { LxDataTerminate(); }
} g_lifetime;
} // namespace

void LxDataInitialize()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (g_initialized)
        return;
    DCMTKUtils::Initialize();
    LxDcmtkLogInstall();
    LxDataCheckDictionary();
    DcmRLEDecoderRegistration::registerCodecs(OFFalse, OFFalse);
    DJDecoderRegistration::registerCodecs();
    RegisterJp2Codec();
    g_initialized = true;
}

void LxDataTerminate()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (!g_initialized)
        return;
    UnregisterJp2Codec();
    DJDecoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
    LxDcmtkLogRemove();
    g_initialized = false;
}

bool LxDataCheckDictionary()
{
    if (dcmDataDict.isDictionaryLoaded())
        return true;
    LxLog::Instance()->ReportError(L"The DICOM data dictionary is not loaded; attribute names are unknown "
                                   L"(DCMTK looks for it in %S or in DCMDICTPATH)",
                                   DCM_DICT_DEFAULT_PATH);
    return false;
}
