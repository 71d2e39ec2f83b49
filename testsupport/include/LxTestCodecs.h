#pragma once
#include <dcmtk/config/osconfig.h>

#include <vector>

#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcxfer.h>

/// Registers the encoders that LxTestDicom::Save needs for compressed
/// syntaxes: DCMTK's JPEG encoders (every process, with DJ_RPLossy or
/// DJ_RPLossless as the parameter), its RLE encoder, and the test JPEG 2000
/// encoder below. Once per process, from any thread; they stay registered
/// until the process ends, which unregisters and frees them.
void LxTestRegisterEncoders();

/// How the test JPEG 2000 encoder (OpenJPEG) writes pixel data: pass it as
/// LxTestSaveOptions::parameter with EXS_JPEG2000LosslessOnly or EXS_JPEG2000.
class LxTestJp2Parameter : public DcmRepresentationParameter
{
public:
    /// False: irreversible 9-7 wavelet at `compressionRatio`.
    bool lossless = true;
    double compressionRatio = 10.0;
    /// Each frame's codestream is split into this many fragments of even length.
    int fragments = 1;
    /// False leaves the Basic Offset Table empty.
    bool offsetTable = true;
    /// Wraps each codestream in a JP2 file, as some writers wrongly do.
    bool jp2Wrapper = false;
    /// Colour: the multi-component transform (RCT lossless, ICT lossy), and
    /// Photometric Interpretation YBR_RCT or YBR_ICT as DICOM asks.
    bool colourTransform = true;
    /// Colour: the second and third components at half width and height.
    bool subsampleChroma = false;

    DcmRepresentationParameter* clone() const override { return new LxTestJp2Parameter(*this); }
    const char* className() const override { return "LxTestJp2Parameter"; }
    OFBool operator==(const DcmRepresentationParameter& other) const override;
};

/// One lossless way of storing pixel data: a name that suits a file name, the
/// syntax, and the encoder parameter for LxTestSaveOptions (null when none).
struct LxTestLosslessSyntax
{
    const char* name;
    E_TransferSyntax syntax;
    const DcmRepresentationParameter* parameter;
};

/// Uncompressed, RLE, JPEG lossless (process 14, first-order prediction) and
/// JPEG 2000 lossless; the parameters live as long as the process.
const std::vector<LxTestLosslessSyntax>& LxTestLosslessSyntaxes();
