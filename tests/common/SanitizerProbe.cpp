// A helper that makes the one finding its argument names, of the checker it was built with:
// the harness's own test starts it to see that a helper's report fails the test that started
// it. Built in the checking builds only; no product code knows of it.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {
char *volatile g_pcBlock = nullptr;
int g_nShared = 0;

__attribute__((noinline)) void loseABlock()
{
    g_pcBlock = new char[77];
    std::memset(g_pcBlock, 1, 77);
    g_pcBlock = nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    const char *pszMode = argc > 1 ? argv[1] : "";
    // One past the end of the blocks below, out of the optimiser's sight.
    volatile int nPastTheEnd = 8;
    if (std::strcmp(pszMode, "abort") == 0)
        std::abort();
    if (std::strcmp(pszMode, "leak") == 0)
        loseABlock();
    if (std::strcmp(pszMode, "index") == 0) {
        int anValues[8] = {};
        return anValues[nPastTheEnd];
    }
    if (std::strcmp(pszMode, "overflow") == 0) {
        // Through the C library, where AddressSanitizer checks it (UBSan would take a plain
        // read out of the block first).
        char *pcBlock = new char[8]();
        char acCopy[16] = {};
        std::memcpy(acCopy, pcBlock, std::size_t(nPastTheEnd) + 1);
        delete[] pcBlock;
        return acCopy[0];
    }
    if (std::strcmp(pszMode, "race") == 0) {
        std::thread oOther([] { ++g_nShared; });
        ++g_nShared;
        oOther.join();
    }
    return 0;
}
