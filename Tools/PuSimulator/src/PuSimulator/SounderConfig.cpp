/*
 * Splits a script at semicolons and reads each piece as a verb and, for every verb but
 * "disconnect", a number. Steps are appended in script order and the first bad piece ends the
 * parse, so steps read before it stay in the caller's vector.
 */
#include "PuSimulator/SounderConfig.h"

#include <sstream>

bool parseSounderScript(const std::string &strText, std::vector<SSounderStep> &aSteps,
                        std::string &strError)
{
    static const char *const aszVerbs[]
        = {"pings", "silence", "burst", "garbage", "tcpheader", "disconnect"};
    std::stringstream oSteps(strText);
    std::string strStep;
    while (std::getline(oSteps, strStep, ';')) {
        std::stringstream oStep(strStep);
        SSounderStep s;
        // A blank piece is skipped, so a trailing semicolon is accepted.
        if (!(oStep >> s.strVerb))
            continue;
        bool bKnown = false;
        for (const char *szVerb : aszVerbs)
            bKnown = bKnown || s.strVerb == szVerb;
        if (!bKnown) {
            strError = "unknown step: " + s.strVerb;
            return false;
        }
        if (s.strVerb != "disconnect" && !(oStep >> s.nValue)) {
            strError = "step without a value: " + s.strVerb;
            return false;
        }
        aSteps.push_back(s);
    }
    return true;
}
