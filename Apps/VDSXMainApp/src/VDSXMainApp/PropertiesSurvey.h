#pragma once

#include "QtAppFramework/AppPropertiesNode.h"

// The options page of the survey display: terrain model, ship track, overlay, depth tail,
// miscellaneous and planning rows of the survey and map-viewer groups.
class CPropertiesSurvey : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesSurvey(const QString &strName, QObject *poParent = nullptr);
    // The limits of the page's integer rows, for the values the settings store holds.
    static void limitStoredValues();

    // Adds the "Depth type" row for a display type once: 1 all depth variables, 2 Z and Zr.
    void initDepthType(int nDisplayType);
    int depthType() const { return m_nDepthType; }

private:
    int m_nDepthType = 0;
};
