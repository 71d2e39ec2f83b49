/*
 * Image-wide metadata is the slice metadata asked for with both indices at -1.
 */
#include "LxDriverInstance.h"

boost::intrusive_ptr<const LxMetadataDoc> LxDriverInstance::GetImageMetadata()
{
    return GetSliceMetadata(-1, -1);
}
