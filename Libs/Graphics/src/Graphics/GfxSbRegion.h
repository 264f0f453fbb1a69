/*
 * Rectangles kept as two opposite corners, with width and height worked out on each call instead
 * of stored. The size setters hold the first corner and move the second, and the virtual getters
 * let the pixel region measure differently from the plain subtraction.
 */
#pragma once

// Four components: a rectangle from (x0, y0) to (x1, y1).
template <typename T>
class CGfxSbVec4t
{
public:
    CGfxSbVec4t() = default;
    CGfxSbVec4t(T x0, T y0, T x1, T y1) : m_x0(x0), m_y0(y0), m_x1(x1), m_y1(y1) {}

    T m_x0 = T();
    T m_y0 = T();
    T m_x1 = T();
    T m_y1 = T();
};

template <typename T>
class CGfxSbRegion : public CGfxSbVec4t<T>
{
public:
    CGfxSbRegion() = default;
    CGfxSbRegion(T x0, T y0, T x1, T y1) : CGfxSbVec4t<T>(x0, y0, x1, y1) {}
    virtual ~CGfxSbRegion() = default;
    CGfxSbRegion(const CGfxSbRegion &) = default;
    CGfxSbRegion &operator=(const CGfxSbRegion &) = default;

    virtual T getWidth() const { return this->m_x1 - this->m_x0; }
    // x0 stays and x1 moves: x0 = 2 with w = 5 puts x1 at 7.
    virtual void setWidth(T w) { this->m_x1 = this->m_x0 + w; }
    virtual T getHeight() const { return this->m_y1 - this->m_y0; }
    virtual void setHeight(T h) { this->m_y1 = this->m_y0 + h; }
    virtual void assign(const CGfxSbRegion &o)
    {
        this->m_x0 = o.m_x0;
        this->m_y0 = o.m_y0;
        this->m_x1 = o.m_x1;
        this->m_y1 = o.m_y1;
    }
    // Corners are compared one by one, so the same rectangle with its sides swapped counts as
    // different.
    virtual bool operator==(const CGfxSbRegion &o) const
    {
        return this->m_x0 == o.m_x0 && this->m_y0 == o.m_y0 && this->m_x1 == o.m_x1
               && this->m_y1 == o.m_y1;
    }
    virtual bool operator!=(const CGfxSbRegion &o) const { return !(*this == o); }
};

// A region in window pixels (y grows upwards); its sides count in either order.
class CGfxSbPixelRegion : public CGfxSbRegion<unsigned int>
{
public:
    using CGfxSbRegion<unsigned int>::CGfxSbRegion;

    // An unsigned x1 - x0 would wrap when the sides are swapped, so the smaller is taken from the
    // larger: 10 and 4 give 6.
    unsigned int getWidth() const override { return m_x1 > m_x0 ? m_x1 - m_x0 : m_x0 - m_x1; }
    unsigned int getHeight() const override { return m_y1 > m_y0 ? m_y1 - m_y0 : m_y0 - m_y1; }
};

// A region in normalised window units (0..1).
class CGfxSbNormRegion : public CGfxSbRegion<float>
{
public:
    using CGfxSbRegion<float>::CGfxSbRegion;
};
