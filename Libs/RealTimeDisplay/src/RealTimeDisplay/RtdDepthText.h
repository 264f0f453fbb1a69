#pragma once

#include <string>

// The nadir depth as the cross-track display writes it in large figures: one decimal below
// 10 m, whole metres from there, and the one-decimal form of -99999.8984375 for a depth
// outside -10 .. 12000, one that is not a number, or a reference other than 0 (below the
// water line) and 1 (below the transducer). Before a ping (or without a decoder) there is no
// depth to write: an empty text, never a made-up "0.0" the surveyor would read as a sounding.
// A value with a fixed number of decimals and a decimal point in every locale; empty for one
// that is not finite.
std::string rtdFixed(double fValue, int nDecimals);

std::string rtdDepthText(bool bHasPing, int nReference, float fBelowWaterLine,
                         float fBelowTransducer);
