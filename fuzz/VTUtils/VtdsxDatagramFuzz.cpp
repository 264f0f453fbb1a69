// Any byte string as a status sentence, in both modes, through every getter.
#include "VTUtils/VtdsxDatagram.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The parser reads up to the terminating NUL, as it gets sentences from a socket buffer.
    const std::string strSentence(reinterpret_cast<const char *>(data), size);
    for (bool bNmea : {false, true}) {
        const CVtdsxDatagram datagram(strSentence.c_str(), bNmea);
        for (int nField = -1; nField < 40; ++nField) {
            std::string strField;
            int nValue = 0;
            float fValue = 0;
            const bool bNoField = datagram.getField(nField, strField);
            datagram.getInt(nField, &nValue);
            datagram.getFloat(nField, &fValue);
            if (bNoField && !strField.empty())
                __builtin_trap();
            if (!datagram.isValid() && !bNoField)
                __builtin_trap();
        }
    }
    return 0;
}
