#include "OrvidClient/ColorBuilders.h"

#include <cmath>

namespace Vorn {
namespace Orvid {
namespace QtClient {

using ::Vantrel::Vorn::Orvid::Color;

Color makeColor(float r, float g, float b, float a)
{
    Color o;
    o.R = r;
    o.G = g;
    o.B = b;
    o.A = a;
    return o;
}

Color makeColorFromBytes(int r, int g, int b, int a)
{
    return makeColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                     static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
}

Color makeColorFromHsv(double dHue, double dSaturation, double dValue, float fAlpha)
{
    const double x = dHue / 60.0;
    const double e = std::floor(x);
    const double f = x - e;
    // Truncating remainder: negative hues give negative sextants. Taken in double so that
    // a hue beyond the int range (or NaN, which lands in the last case) stays defined.
    const double r = std::fmod(e, 6.0);
    const int i = std::isnan(r) ? 5 : static_cast<int>(r);
    const auto v = static_cast<float>(dValue);
    const auto p = static_cast<float>((1.0 - dSaturation) * dValue);
    const auto q = static_cast<float>((1.0 - f * dSaturation) * dValue);
    const auto t = static_cast<float>((1.0 - (1.0 - f) * dSaturation) * dValue);
    switch (i) {
    case 0:
        return makeColor(v, t, p, fAlpha);
    case 1:
        return makeColor(q, v, p, fAlpha);
    case 2:
        return makeColor(p, v, t, fAlpha);
    case 3:
        return makeColor(p, q, v, fAlpha);
    case 4:
        return makeColor(t, p, v, fAlpha);
    default:
        return makeColor(v, p, q, fAlpha);
    }
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
