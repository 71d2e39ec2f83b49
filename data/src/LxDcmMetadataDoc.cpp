/*
 * Fills a metadata tree from the top-level elements of a DICOM file, keeping either the
 * image-level attributes or the rest. Each element is read under the file's lock, and its value
 * becomes text only when that needs no bulk load. The tag is then classified through DCMTKUtils'
 * value table outside the lock before a node is added.
 */
#include "LxDcmMetadataDoc.h"

#include <mutex>

#include "DCMTKUtils.h"
#include "DcmtkIncludes.h"
#include "LxDcmtkLog.h"
#include "LxDICOMFile.h"

namespace
{
// Whether reading the value leaves memory as it is: pixel data and bulk
// binary values still in the file would be read whole only to show their
// first number.
bool ValueIsCheapToRead(DcmElement& element)
{
    const DcmTagKey key = element.getTag();
    // Pixel data is skipped even when it is already loaded.
    if (key == DCM_PixelData || key == DCM_FloatPixelData || key == DCM_DoubleFloatPixelData)
        return false;
    if (element.valueLoaded())
        return true;
    // For values not yet in memory, these binary VRs would need a load from the file; any other VR
    // is read.
    switch (element.getVR())
    {
    case EVR_OB:
    case EVR_OW:
    case EVR_OF:
    case EVR_OD:
    case EVR_OL:
    case EVR_OV:
    case EVR_UN:
    case EVR_ox:
    case EVR_px:
    case EVR_pixelSQ:
        return false;
    default:
        return true;
    }
}

LxMetadataNode::Type NodeType(DCMTKUtils::ValueType kind)
{
    switch (kind)
    {
    case DCMTKUtils::VT_TIME:
        return LxMetadataNode::MT_TIME;
    case DCMTKUtils::VT_DATE:
        return LxMetadataNode::MT_DATE;
    case DCMTKUtils::VT_DECIMALS:
        return LxMetadataNode::MT_DECIMALS;
    case DCMTKUtils::VT_NUMBER:
        return LxMetadataNode::MT_NUMBER;
    default:
        return LxMetadataNode::MT_TEXT;
    }
}
} // namespace

bool LxDcmMetadataDoc::Load(LxDICOMFile* file, LxMetadataDoc::Type type)
{
    if (file == nullptr)
        return false;
    // Taken once; if the dataset disappears during the loop, the null check below ends it early.
    const int count = file->GetTagCount();
    bool added = false;
    bool outsideTable = false;
    for (int i = 0; i < count; ++i)
    {
        DcmTag tag;
        wxString value;
        {
            // Other threads may use the file between elements.
            std::lock_guard<std::recursive_mutex> lock(file->GetSynchObject());
            LxDcmtkLogScope scope(*file);
            DcmDataset* dataset = file->GetDataset();
            if (dataset == nullptr)
                break;
            DcmElement* element = dataset->getElement(static_cast<unsigned long>(i));
            if (element == nullptr)
                continue;
            tag = element->getTag();
            if (ValueIsCheapToRead(*element))
                DCMTKUtils::ConvertValueToString(element, value, false);
        }
        DCMTKUtils::ValueProps props;
        const bool inTable = DCMTKUtils::GetValueProps(tag, props);
        outsideTable = outsideTable || !inTable;
        // A tag missing from the table counts as not image-level, so it only appears in non-image
        // documents.
        const bool imageLevel = inTable && props.imageLevel == 1;
        if (imageLevel != (type == MD_IMAGE))
            continue;
        const DcmTagKey key(tag.getGroup(), tag.getElement());
        m_root.AddChild(key, inTable ? NodeType(props.type) : LxMetadataNode::MT_TEXT,
                        wxString::FromUTF8(tag.getTagName()), value);
        added = true;
    }
    // Also true when nothing was added but some tag lay outside the table, such as an image
    // document whose only tags are unknown.
    return added || outsideTable;
}
