/*
 * Tests the behaviour that the driver-instance base class provides itself, using a stub subclass
 * whose overrides return empty or failing results, and a stub driver that opens nothing. The stub
 * records each (z, t) pair it is asked for in GetSliceMetadata and returns a document the test can
 * set. This lets the test watch how GetImageMetadata delegates to it.
 */
#include "LxDriverInstance.h"

#include <gtest/gtest.h>

#include "LxDcmMetadataDoc.h"
#include "LxDriver.h"
#include "LxImageProperties.h"

namespace
{
// Answers only what the base classes leave to their implementations.
class BareInstance : public LxDriverInstance
{
public:
    // The object is returned through an intrusive pointer, so its reference count governs its
    // lifetime.
    static boost::intrusive_ptr<BareInstance> New() { return new BareInstance; }

    bool IsFileOpened() const override { return false; }
    const wxString& GetImageHash() const override { return m_hash; }
    unsigned char* GetSliceDataPtr(int, int) override { return nullptr; }
    bool ReadSlice(int, int, void*, int) override { return false; }
    bool GetImageItemOrigin(int, LxTuple4D<double>&) const override { return false; }
    bool GetImageItemOriginPX(int, LxTuple4D<int>&) const override { return false; }
    int GetImageItemIndex(int, int) const override { return -1; }
    bool IsVolume() const override { return false; }
    bool Is3D() const override { return false; }
    const LxImageProperties* GetProperties() override { return &m_properties; }
    int GetImageItemCount() const override { return 0; }
    int GetCapabilities() override { return 0; }
    bool ReadPlaneToBuf(EOrientation, LxTuple4D<int>, void*, ILxOperationCanceller*, ILxProgress*) override
    {
        return false;
    }
    void* GetMetaContainer(MetaContainerTypes, LxTuple4D<int>) override { return nullptr; }
    // Appends every request in call order and returns whatever answer holds at that moment, which
    // is null until a test sets it.
    boost::intrusive_ptr<const LxMetadataDoc> GetSliceMetadata(int z, int t) override
    {
        asked.push_back({z, t});
        return answer;
    }
    wxString GetSliceURI(int, int) const override { return {}; }
    wxString GetCompressionDescription() const override { return {}; }

    // Public so that tests can read the requests and set the reply directly.
    std::vector<std::pair<int, int>> asked;
    boost::intrusive_ptr<const LxMetadataDoc> answer;

private:
    wxString m_hash;
    LxImageProperties m_properties;
};

class BareDriver : public LxDriver
{
protected:
    // Every entry point refuses or returns nothing; the tests need the driver only as an address
    // to store as an owner.
    LxDriverInstance* CreateNewInstance() override { return nullptr; }
    const wchar_t* DriverName() override { return L"bare"; }
    bool IsFileSupported(const wxString&) const override { return false; }
    bool AreFilesSupported(const std::vector<wxString>&) const override { return false; }
    int TryAndOpenFiles(std::vector<wxString>&, std::vector<boost::intrusive_ptr<LxDriverInstance>>&, LxOpenMode,
                        ILxProgress*, LxOpenRefusals*) override
    {
        return 0;
    }
};
} // namespace

TEST(LxDriverInstance, ImageMetadataIsTheSliceMetadataOfMinusOne)
{
    boost::intrusive_ptr<BareInstance> instance = BareInstance::New();
    // With no answer set, the image metadata is null. The next call returns the document just set.
    // Both calls asked for (-1, -1), which shows that image metadata is fetched as the slice
    // metadata of z = -1, t = -1.
    EXPECT_FALSE(instance->GetImageMetadata());
    instance->answer = LxDcmMetadataDoc::New();
    EXPECT_EQ(instance->GetImageMetadata(), instance->answer);
    const std::vector<std::pair<int, int>> asked{{-1, -1}, {-1, -1}};
    EXPECT_EQ(instance->asked, asked);
}

TEST(LxDriverInstance, BaseCloseAnswersFalseAndOwnerIsKept)
{
    boost::intrusive_ptr<BareInstance> instance = BareInstance::New();
    // The base Close reports false, and the owner driver starts out null until SetOwnerDriver
    // stores one.
    EXPECT_FALSE(instance->Close());
    EXPECT_EQ(instance->GetOwnerDriver(), nullptr);
    BareDriver driver;
    instance->SetOwnerDriver(&driver);
    EXPECT_EQ(instance->GetOwnerDriver(), &driver);
}
