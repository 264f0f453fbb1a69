/*
 * Keeps a setting in step with a live object through that object's readValue and writeValue.
 * load() pulls the running value in, apply() pushes the edited one out, and revert() goes back to
 * the applied value without touching the owner. load() and apply() do nothing without an owner,
 * and report valueChanged only when the outcome differs from the value held before.
 */
#pragma once

#include "QtAppFramework/Setting.h"

// A setting bound to the group object that reads its value from, and applies it to, the
// running program.
template <class T>
class CAppSetting : public CSetting
{
public:
    using Getter = void (T::*)(int, QVariant &);
    using Setter = void (T::*)(int, QVariant &);

    CAppSetting(int nId, const QString &strName, T *poOwner)
        : CSetting(nId, strName, nullptr), m_poOwner(poOwner), m_pfnGetter(&T::readValue),
          m_pfnSetter(&T::writeValue)
    {}

    void load() override
    {
        if (!m_poOwner || !m_pfnGetter)
            return;
        const QVariant vOld = value();
        QVariant vRead;
        (m_poOwner->*m_pfnGetter)(getId(), vRead);
        assignValues(vRead, vRead);
        setModified(false);
        setAppliedModified(false);
        if (vRead != vOld)
            Q_EMIT valueChanged(this);
    }

    void apply(bool bForce) override
    {
        if (!(bForce || isModified()) || !m_poOwner || !m_pfnSetter)
            return;
        QVariant vNew = value();
        // Taken before the setter runs, because the setter gets vNew by reference and may alter
        // it; the altered result is what gets recorded and compared.
        const QVariant vFormerApplied = appliedValue();
        (m_poOwner->*m_pfnSetter)(getId(), vNew);
        assignValues(value(), vNew);
        setModified(false);
        setAppliedModified(false);
        if (vNew != vFormerApplied)
            Q_EMIT valueChanged(this);
    }

    void revert() override
    {
        assignValues(appliedValue(), appliedValue());
        setModified(false);
    }

private:
    T *m_poOwner;
    Getter m_pfnGetter;
    Setter m_pfnSetter;
};
