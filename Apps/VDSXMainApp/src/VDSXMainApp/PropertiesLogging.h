#pragma once

#include "QtAppFramework/AppPropertiesNode.h"

// The options page of the logging group: three rows without a heading.

class CPropertiesLogging : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesLogging(const QString &strName, QObject *poParent = nullptr);
};
