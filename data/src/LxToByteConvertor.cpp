/*
 * Describes a conversion to one planar 8-bit channel, but it accepts no source format and its
 * Apply converts nothing.
 */
#include "LxToByteConvertor.h"

LxToByteConvertor::LxToByteConvertor() : m_targetFormat(Lxuint8Type, LxPlanarChannels, 1) {}

bool LxToByteConvertor::IsSrcFormatSupported(const LxImageFormat*) const { return false; }

LxImageFormat LxToByteConvertor::GetTrgFormat(const LxImageFormat*) const { return m_targetFormat; }

bool LxToByteConvertor::Apply(LxImageCache&) const { return false; }
