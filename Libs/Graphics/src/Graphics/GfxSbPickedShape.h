#pragma once

class CGfxShShape;

// What a pick hit: the shape (none when nothing was hit), the hit point in the local
// coordinates of the picked path's tail and the coordinate index (-1 = none).
class CGfxSbPickedShape
{
public:
    virtual ~CGfxSbPickedShape() = default;

    CGfxShShape *m_poShape = nullptr;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fZ = 0.0f;
    int m_nCoordIndex = -1;
};
