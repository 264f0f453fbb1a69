/*
 * Plain float points in two and three dimensions, zero until set.
 */
#pragma once

struct SGfxSbPoint2f {
    float x = 0.0f;
    float y = 0.0f;
};

struct SGfxSbPoint3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
