/*
 * Builds a flat options page from a three-row table. The table holds no heading and the
 * constructor passes no parent, so addPageRows puts the rows at the top level.
 */
#include "VDSXMainApp/PropertiesLogging.h"

#include "VDSXMainApp/PropertyRows.h"

namespace {
const int kLoggingGroup = 8; // the logging group

// The size row carries no limits, so setLimits leaves its minimum and maximum attributes unset.
const SPageRow s_aLoggingRows[] = {
    {CPropertiesNode::TypeBool, kLoggingGroup, 0, "Logging State",
     "Enable/Disable the logging service. \nDetermines if the logging service is enabled or "
     "disabled."},
    {CPropertiesNode::TypeString, kLoggingGroup, 1, "Log File Name",
     "Name of log file (including). \nName and location of the application log file."},
    {CPropertiesNode::TypeInt, kLoggingGroup, 2, "Log File Size Max",
     "Maximum size of log file. When the log file reaches this size, a new log file will be "
     "started and the old file renamed with'.old'."},
};
} // namespace

CPropertiesLogging::CPropertiesLogging(const QString &strName, QObject *poParent)
    : CAppPropertiesNode(strName, poParent)
{
    addPageRows(this, "CPropertiesLogging", s_aLoggingRows,
                int(sizeof(s_aLoggingRows) / sizeof(s_aLoggingRows[0])));
    collapseAll();
    init();
}
