#pragma once

// Stand-ins for two option pages until they land: pages without rows.

#include "QtAppFramework/AppPropertiesNode.h"

class CPropertiesApplication : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesApplication(const QString &strName, QObject *poParent = nullptr)
        : CAppPropertiesNode(strName, poParent)
    {}
};

class CPropertiesSurvey : public CAppPropertiesNode
{
    Q_OBJECT
public:
    explicit CPropertiesSurvey(const QString &strName, QObject *poParent = nullptr)
        : CAppPropertiesNode(strName, poParent)
    {}
};
