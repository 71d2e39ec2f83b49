#pragma once
#include "DcmtkIncludes.h"

#include <dcmtk/dcmdata/dccodec.h>

#include "LxTypes.h"

struct opj_image_comp;

/// Options of the JPEG 2000 decoder, all 0 when registered: the first asks
/// for a new SOP Instance UID after decoding; the other two are carried only.
class Jp2CodecParameter : public DcmCodecParameter
{
public:
    Jp2CodecParameter(unsigned char newInstance, unsigned char option2, unsigned char option3);
    ~Jp2CodecParameter() override = default;
    DcmCodecParameter* clone() const override;
    const char* className() const override;

    bool NewInstance() const { return m_options[0] != 0; }

private:
    unsigned char m_options[3];
};

/// Decoder from JPEG 2000 lossless only (1.2.840.10008.1.2.4.90) and JPEG 2000
/// (.91) to any unencapsulated syntax. Single-frame images only; there is no
/// encoder. Stateless: DCMTK calls it on any thread, under the lock of the
/// file whose data set it decodes.
class Jp2Decoder : public DcmCodec
{
public:
    Jp2Decoder() = default;
    ~Jp2Decoder() override = default;

    OFCondition decode(const DcmRepresentationParameter* fromRepParam, DcmPixelSequence* pixSeq,
                       DcmPolymorphOBOW& uncompressedPixelData, const DcmCodecParameter* cp,
                       const DcmStack& objStack, OFBool& removeOldRep) const override;
    /// Frame 0 of a single-frame image; refuses every other frame.
    OFCondition decodeFrame(const DcmRepresentationParameter* fromParam, DcmPixelSequence* fromPixSeq,
                            const DcmCodecParameter* cp, DcmItem* dataset, Uint32 frameNo, Uint32& startFragment,
                            void* buffer, Uint32 bufSize, OFString& decompressedColorModel) const override;
    OFCondition encode(const Uint16* pixelData, const Uint32 length, const DcmRepresentationParameter* toRepParam,
                       DcmPixelSequence*& pixSeq, const DcmCodecParameter* cp, DcmStack& objStack,
                       OFBool& removeOldRep) const override;
    OFCondition encode(const E_TransferSyntax fromRepType, const DcmRepresentationParameter* fromRepParam,
                       DcmPixelSequence* fromPixSeq, const DcmRepresentationParameter* toRepParam,
                       DcmPixelSequence*& toPixSeq, const DcmCodecParameter* cp, DcmStack& objStack,
                       OFBool& removeOldRep) const override;
    OFBool canChangeCoding(const E_TransferSyntax oldRepType, const E_TransferSyntax newRepType) const override;
    OFCondition determineDecompressedColorModel(const DcmRepresentationParameter* fromParam,
                                                DcmPixelSequence* fromPixSeq, const DcmCodecParameter* cp,
                                                DcmItem* dataset, OFString& decompressedColorModel) const override;
};

/// Copies one decoded component (`columns` × `rows` samples as 32-bit
/// integers) into a plane of `elementType`: 1 and 2 to 8 bits, 3 and 4 to 16,
/// 5 and 6 to 32-bit integers, 7 to float. With `bitsStored` (1 up to the
/// type's width) each sample is masked to that many bits and sign-extended
/// for the signed types 1, 3 and 5.
void CopyJp2Component(LxTypesEnum elementType, int columns, void* target, const opj_image_comp* component, int rows,
                      int bitsStored = 0);

/// What the main header of a JPEG 2000 codestream says of its image size.
enum class Jp2HeaderSize
{
    /// The data does not start such a codestream, or is too short to hold its size.
    None,
    /// The size marker segment places the image outside its grid (an offset at
    /// or beyond the grid's size) or gives it no components: no size can be told.
    Damaged,
    /// Width, height and component count were read.
    Read
};

/// Why a codestream whose header is Jp2HeaderSize::Damaged cannot be decoded.
extern const char* const kJp2DamagedSize;

/// The image size in the main header of a JPEG 2000 codestream (bare or in a
/// JP2 file wrapper) of `length` bytes: width, height and component count,
/// set only when the answer is Jp2HeaderSize::Read.
Jp2HeaderSize ReadJp2ImageSize(const unsigned char* input, size_t length, long& width, long& height,
                               long& components);
