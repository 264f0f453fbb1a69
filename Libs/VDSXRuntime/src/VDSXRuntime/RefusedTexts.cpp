#include "VDSXRuntime/RefusedTexts.h"

#include <QCryptographicHash>

#include <cstring>

CRefusedTexts::CRefusedTexts(int nMaxTexts) : m_nMaxTexts(nMaxTexts) {}

// A digest a sender cannot make another text match: a refused one must never stand for a
// sound one still to come.
QByteArray CRefusedTexts::key(const QByteArray &baText)
{
    return QCryptographicHash::hash(baText, QCryptographicHash::Sha256);
}

QByteArray CRefusedTexts::placeKey(const QByteArray &baTextKey, double dLat, double dLon)
{
    QByteArray baKey = baTextKey;
    char acPlace[2 * sizeof(double)];
    std::memcpy(acPlace, &dLat, sizeof(double));
    std::memcpy(acPlace + sizeof(double), &dLon, sizeof(double));
    baKey.append(acPlace, sizeof(acPlace));
    return baKey;
}

void CRefusedTexts::remember(const QByteArray &baKey, const QString &strWhy)
{
    const auto it = m_hashWhy.find(baKey);
    if (it != m_hashWhy.end()) {
        *it = strWhy;
        return;
    }
    if (m_nMaxTexts <= 0)
        return;
    while (m_hashWhy.size() >= m_nMaxTexts) {
        m_hashWhy.remove(m_dqOrder.front());
        m_dqOrder.pop_front();
    }
    m_hashWhy.insert(baKey, strWhy);
    m_dqOrder.push_back(baKey);
}

QString CRefusedTexts::why(const QByteArray &baKey) const { return m_hashWhy.value(baKey); }
