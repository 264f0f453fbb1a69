#pragma once

// The user-objects component (markers, lines and areas the operator keeps). Until it lands it
// holds nothing.
class COrvidObjs
{
public:
    COrvidObjs();
    virtual ~COrvidObjs();
    COrvidObjs(const COrvidObjs &) = delete;
    COrvidObjs &operator=(const COrvidObjs &) = delete;
};
