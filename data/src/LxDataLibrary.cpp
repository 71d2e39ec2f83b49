#include "LxDataLibrary.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

// Slices are decoded on several threads at once into buffers of a few hundred
// kilobytes to tens of megabytes. With glibc's adaptive limits, freeing such a
// buffer often gives its pages back to the kernel (munmap, or a trim of the
// thread's arena), and the next decode faults them in again while every core
// running the viewer has its address translations flushed: a reader's slice then
// took three times as long while the series was being cached. Memory freed by a
// decode stays in the process for the next one instead.
constexpr int kLargestPooledBlock = 32 << 20; // glibc's own ceiling for this limit on 64-bit
constexpr int kFreeMemoryKept = 64 << 20;

void KeepDecodeMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargestPooledBlock);
    mallopt(M_TRIM_THRESHOLD, kFreeMemoryKept);
#endif
}
} // namespace

void LxDataInitialize()
{
    std::lock_guard<std::mutex> lock(g_stateMutex);
    if (g_initialized)
        return;
    KeepDecodeMemory();
    // A value stored with VR UN (a series UID, say) is read with the VR the
    // dictionary gives its tag, not as bytes.
    dcmEnableUnknownVRConversion.set(OFTrue);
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
    dcmEnableUnknownVRConversion.set(OFFalse);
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
