/*
 * Parses one command sentence and maps between its keyword and a command number. CSentenceText
 * copies and checks the sentence at construction, and the getters read from that copy. One table
 * serves both directions, getCommand from keyword to number and keyword from number to keyword,
 * each by a linear search.
 */
#include "VTUtils/QaDatagram.h"

namespace {

// Numbers and keywords must both stay unique, since each lookup returns the first match.
struct SCommandKeyword {
    int nCommand;
    const char *szKeyword;
};

// In ascending command number; the numbers not listed have no keyword.
const SCommandKeyword g_aCommands[] = {
    {0, "MAIN_APP_STARTED"},
    {1, "NO_SURVEY_LOADED"},
    {3, "DSX_QACCU_STARTED"},
    {4, "GET_LAST_FIVE_SURVEYS"},
    {5, "LAST_SURVEYS"},
    {6, "OPEN_SURVEY"},
    {7, "SURVEY_OPENING"},
    {8, "SURVEY_IS_OPEN"},
    {9, "SHARED_MEMORY_INFO"},
    {10, "SHARED_MEMORY_ACK"},
    {11, "UPDATE_SURVEY"},
    {12, "SURVEY_UPDATING"},
    {13, "SURVEY_IS_UPDATED"},
    {14, "CLOSE_SURVEY"},
    {15, "SURVEY_IS_CLOSED"},
    {16, "ENTER_DISPLAYING_SURVEY_GRID"},
    {17, "LEAVE_DISPLAYING_SURVEY_GRID"},
    {18, "ENTER_POSPROC"},
    {19, "LEAVE_POSPROC"},
    {20, "ENTER_DEPTHPROC"},
    {21, "LEAVE_DEPTHPROC"},
    {22, "REQUEST_DEPTH_SELECTION"},
    {23, "DEPTHPROC_RESULTS"},
    {24, "DEFSURV_DEFINE_SURVEY"},
    {25, "TOGGLE_LINE"},
    {26, "DO_GLOBAL_SHUTDOWN"},
    {27, "PROGRESS_UPDATE"},
    {28, "REQUEST_POINT_SELECTION"},
    {29, "DEFSURV_CLOSE"},
    {30, "VALTY_TGM"},
    {32, "MAP_ROTATION"},
    {33, "ENABLE_RT"},
    {34, "POSITION_TRACK_SELECTION"},
    {35, "SHOW_GRID"},
    {36, "SURVEY_RAW_FILES"},
    {37, "HLM_OPEN_GRID"},
    {38, "HLM_CLOSE_GRID"},
    {39, "HLM_SHOW_PLAN"},
    {40, "HLM_HIDE_PLAN"},
    {41, "HLM_ACT_LINE"},
    {42, "HLM_DEACT_LINE"},
    {43, "HLM_LOGSTATE"},
    {45, "DYN_OBJ"},
    {46, "CORR_WIDTH"},
};

} // namespace

// The copy stops at the first CR, so anything after the first sentence in the buffer is ignored.
CQaDatagram::CQaDatagram(const char *szSentence) : m_oText(szSentence, '\r', "$PQDSX") {}

CQaDatagram::~CQaDatagram() = default;

// The result is inverted against findField: true means failure. An empty field counts as missing,
// and strField is then left empty.
bool CQaDatagram::getField(int nField, std::string &strField) const
{
    strField.clear();
    const char *pBegin = nullptr;
    const char *pEnd = nullptr;
    if (!m_oText.findField(nField, &pBegin, &pEnd))
        return true;
    strField.assign(pBegin, pEnd);
    return false;
}

int CQaDatagram::getCommand() const
{
    std::string strKeyword;
    // The result can be ignored: on failure strKeyword is empty, which equals no table entry, so
    // the search ends in -1.
    getField(1, strKeyword);
    for (const SCommandKeyword &entry : g_aCommands)
        if (strKeyword == entry.szKeyword)
            return entry.nCommand;
    return -1;
}

const char *CQaDatagram::keyword(int nCommand)
{
    for (const SCommandKeyword &entry : g_aCommands)
        if (entry.nCommand == nCommand)
            return entry.szKeyword;
    return nullptr;
}
