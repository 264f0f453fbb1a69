#pragma once

#include <QString>
#include <QtPlugin>

// What a decode plugin offers the station: the projection file the decoded positions are in.
// The station hands it the path right after loading the plugin and again on every change of
// the operator's projection; what the plugin makes of it is its own business.
class DecodeInterface
{
public:
    virtual ~DecodeInterface() = default;
    virtual void setProjectionFile(const QString &strPath) = 0;
};

#define DecodeInterface_iid "com.vantrel.DecodeInterface/1.0"
Q_DECLARE_INTERFACE(DecodeInterface, DecodeInterface_iid)
