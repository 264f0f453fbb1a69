#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>

// The texts refused last, by a digest of their own, with why: one sent again is refused at
// once instead of being tried again. A text refused only for where something was is kept
// under that place too (placeKey), so that it is tried again once the place changed. Holds at
// most nMaxTexts, forgetting the oldest first; a lookup costs the same however many it holds.
class CRefusedTexts
{
public:
    explicit CRefusedTexts(int nMaxTexts);

    // The key of a text, and of a text at a place (degrees).
    static QByteArray key(const QByteArray &baText);
    static QByteArray placeKey(const QByteArray &baTextKey, double dLat, double dLon);

    void remember(const QByteArray &baKey, const QString &strWhy);
    // Why the text of that key was refused; empty when it is not remembered.
    QString why(const QByteArray &baKey) const;
    int size() const { return m_hashWhy.size(); }

private:
    int m_nMaxTexts;
    QHash<QByteArray, QString> m_hashWhy;
    std::deque<QByteArray> m_dqOrder;
};
