#pragma once

#include "OrvidClient/SchemaCommonTypes.h"

namespace Vorn {
namespace Orvid {
namespace QtClient {

// The channels as given.
::Vantrel::Vorn::Orvid::Color makeColor(float r, float g, float b, float a);
// Each channel divided by 255 in single precision; nothing is clamped.
::Vantrel::Vorn::Orvid::Color makeColorFromBytes(int r, int g, int b, int a);
// Hue in degrees (wrapping through the sextant remainder), saturation and value 0 to 1.
::Vantrel::Vorn::Orvid::Color makeColorFromHsv(double dHue, double dSaturation, double dValue,
                                               float fAlpha);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
