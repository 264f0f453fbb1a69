#pragma once

#include <Inventor/nodekits/SoBaseKit.h>

namespace gfx {

// The kit's part of that name, made when the catalog allows it; null when the kit has no
// such part or it is of another type.
template <typename T>
T *kitPart(SoBaseKit *poKit, const char *szName)
{
    SoNode *poNode = poKit->getPart(szName, TRUE);
    return poNode && poNode->isOfType(T::getClassTypeId()) ? static_cast<T *>(poNode) : nullptr;
}

} // namespace gfx
