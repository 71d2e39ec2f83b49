#pragma once
/// DCMTK's tag key (DcmTagKey) and the names of its dictionary's tags
/// (DCM_PatientName, DCM_SeriesInstanceUID, ...): the one DCMTK header that
/// code above the data library may include, for the operations of the data
/// library that take a tag. Nothing else of DCMTK comes with it.
#include <dcmtk/config/osconfig.h>

#include <dcmtk/dcmdata/dcdeftag.h>
