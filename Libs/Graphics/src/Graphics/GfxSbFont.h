#pragma once

#include <Inventor/nodes/SoFont.h>

// A font node with integer sizes; it keeps the Coin type of its base.
class CGfxSbFont : public SoFont
{
public:
    CGfxSbFont() = default;

    // The font's name field; the node's own name stays reachable through SbName.
    void setName(const char *szName) { name.setValue(szName); }
    using SoFont::setName;
    void setSize(int nSize) { size.setValue(static_cast<float>(nSize)); }
    int getSize() const { return static_cast<int>(size.getValue()); }

protected:
    ~CGfxSbFont() override = default;
};
