#include "VTUtils/TranslateChar.h"

#include <cstdio>

CTranslateChar::CTranslateChar(const std::string &strFileName)
{
    std::FILE *pFile = std::fopen(strFileName.c_str(), "rb");
    if (!pFile)
        return;
    const std::size_t nRead = std::fread(m_acTable, 1, nFileBytes, pFile);
    std::fclose(pFile);
    m_bLoaded = nRead == static_cast<std::size_t>(nFileBytes);
}
