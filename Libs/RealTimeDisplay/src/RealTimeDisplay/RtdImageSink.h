#pragma once

#include <cstdint>

// Where the image nodes send their quad strips: OpenGL while rendering, a recorder in the
// tests. Colours persist until the next colour call, as in immediate mode.
class IRtdImageSink
{
public:
    virtual ~IRtdImageSink() = default;
    virtual void beginStrip() = 0;
    virtual void endStrip() = 0;
    virtual void colorBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void colorBytes(uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual void colorFloats(float r, float g, float b) = 0;
    virtual void vertex(float x, float y) = 0;
    virtual void vertex(int x, int y) = 0;
};
