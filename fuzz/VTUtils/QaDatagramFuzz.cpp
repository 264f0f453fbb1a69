// Any byte string as a command sentence: command lookup and every field.
#include "VTUtils/QaDatagram.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Traps if an invalid sentence yields a command other than -1, or if getField returns true without
// clearing its output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string strSentence(reinterpret_cast<const char *>(data), size);
    const CQaDatagram datagram(strSentence.c_str());
    const int nCommand = datagram.getCommand();
    if (nCommand != -1 && !datagram.isValid())
        __builtin_trap();
    for (int nField = -1; nField < 40; ++nField) {
        // Preset to non-empty, so that a getField returning true with its output untouched is
        // caught.
        std::string strField = "x";
        if (datagram.getField(nField, strField) && !strField.empty())
            __builtin_trap();
    }
    return 0;
}
