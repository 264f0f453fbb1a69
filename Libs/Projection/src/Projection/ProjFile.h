#pragma once

#include <QString>

#include <string>

struct pj_ctx;
typedef struct pj_ctx PJ_CONTEXT;
struct PJconsts;
typedef struct PJconsts PJ;

// The projection file both projection objects read: a header line, the source system and
// the target system, CR LF line ends. Each line is read as into a 512-byte buffer, which is
// what every file written so far was made to fit.
namespace projfile {

// Every projection file of this format has this name.
extern const char *const kFileName;

// The longest line a reader takes; a longer line is cut there and the lines after it read
// as empty.
constexpr int kMaxLine = 511;

struct SProjTexts {
    std::string strSource;
    std::string strTarget;
};

// Reads lines 2 and 3; false when the file cannot be opened (the texts are then untouched).
bool readTexts(const QString &strPath, SProjTexts &oTexts);

// Low 32 bits of the 64-bit FNV-1a hash of the file read as text (CR LF as LF), as a signed
// number; -1 when the file cannot be opened.
int fileHash(const QString &strPath);

// Writes "<DSX_Projection>", "EPSG:4326" and the target line with CR LF ends, replacing the
// file only once the whole text is on disk; false when it could not be written.
bool writeFile(const QString &strPath, const std::string &strTarget);

// PROJ caches its database handles process-wide under a lock that its after-fork handler
// takes again in the child. A fork while another thread holds it (the web views start their
// helper processes by forking) would leave the child hung and the forking thread waiting on
// it for ever. So the calls below that make or free contexts and transforms run under one
// lock of ours that a fork takes first; converting a point never reaches the cache.

// A context of our own that finds its resources in strFolder + "proj4" first and then where
// the system's PROJ keeps them, and never goes to the network. The caller holds its class's
// PROJ lock.
PJ_CONTEXT *createContext(const QString &strFolder);

// Builds the source-to-target operation with longitude and easting first; null when PROJ
// refuses the texts. The caller holds its class's PROJ lock.
PJ *createTransform(PJ_CONTEXT *pContext, const SProjTexts &oTexts);

// Destroys pTransform and puts in its place the operation over oTexts; true when PROJ took
// the texts. The caller holds its class's PROJ lock.
bool replaceTransform(PJ_CONTEXT *pContext, PJ *&pTransform, const SProjTexts &oTexts);

// The unit of the target system's first axis, as PROJ states it: its factor to metres and
// its name ("centimetre"). A factor of 0 and no name when there is no transform or PROJ does
// not tell. The caller holds its class's PROJ lock.
struct SUnit {
    double dToMetre = 0.0;
    std::string strName;
};
SUnit targetUnit(PJ_CONTEXT *pContext, PJ *pTransform);

// Frees what createContext and createTransform made; either may be null. The caller holds
// its class's PROJ lock.
void release(PJ_CONTEXT *pContext, PJ *pTransform);

// One pair, first axis first, through pTransform in nDirection (PROJ's forward 1 or inverse
// -1): 0, or -1 when there is no transform (outputs untouched) or an output is not finite.
// The caller holds its class's PROJ lock.
int convert(PJ *pTransform, int nDirection, double dX, double dY, double &dOutX, double &dOutY);

} // namespace projfile
