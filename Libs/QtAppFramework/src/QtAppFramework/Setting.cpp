/*
 * Keeps a setting's edited and applied values; each public setter raises its own modified flag
 * even for an equal value, while assignValues leaves both flags alone.
 */
#include "QtAppFramework/Setting.h"

CSetting::CSetting(int nId, const QString &strName, QObject *poParent)
    : QObject(poParent), m_nId(nId), m_strName(strName)
{}

CSetting::~CSetting() = default;

void CSetting::setValue(const QVariant &vValue)
{
    m_vValue = vValue;
    m_bModified = true;
}

void CSetting::setAppliedValue(const QVariant &vValue)
{
    m_vAppliedValue = vValue;
    m_bAppliedModified = true;
}

void CSetting::assignValues(const QVariant &vValue, const QVariant &vApplied)
{
    m_vValue = vValue;
    m_vAppliedValue = vApplied;
}
