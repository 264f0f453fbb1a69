#pragma once

#include "QtAppFramework/AppPropertiesNode.h"

// The options page of the map-viewer group: its heading only; the rows that edit the group
// sit on the survey page.

class CPropertiesMapViewer : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesMapViewer(const QString &strName, QObject *poParent = nullptr);

public Q_SLOTS:
    // A check box for a user-object type under the map-viewer row 31, which this page does
    // not have: nothing is added.
    void addValtyObjectType(QString typeName, int typeId);
};
