#pragma once

#include "QtAppFramework/AppPropertiesNode.h"

// The options page of the application group: general and planning settings.

class CPropertiesApplication : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesApplication(const QString &strName, QObject *poParent = nullptr);
    // The limits of the page's integer rows, for the values the settings store holds.
    static void limitStoredValues();
};
