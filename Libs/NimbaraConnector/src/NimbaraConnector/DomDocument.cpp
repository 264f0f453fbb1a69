/*
 * Checks and merges parameter XML made of TOKEN elements. mergeContent parses an update into a
 * document of its own and, when asked, runs sanitizeCheck on it; only then does it touch the
 * caller's document, so a refused update leaves that one as it was. Both methods identify a token
 * by the text of its first ID child, and neither keeps state between calls.
 */
#include "NimbaraConnector/DomDocument.h"

#include <QDebug>

namespace {
// The node alone in a fresh document, for a readable warning.
QString writtenOut(const QDomNode &oNode)
{
    // importNode makes a deep copy, so the node being reported stays where it is in its own tree.
    QDomDocument oDoc(QStringLiteral("err"));
    QDomElement oRoot = oDoc.createElement(QStringLiteral("MyRoot"));
    oDoc.appendChild(oRoot);
    oRoot.appendChild(oDoc.importNode(oNode, true));
    return oDoc.toString(1);
}

bool hasLineBreak(const QString &strText)
{
    return strText.contains(QLatin1Char('\n')) || strText.contains(QLatin1Char('\r'));
}

QString tokenId(const QDomElement &oToken)
{
    return oToken.firstChildElement(QStringLiteral("ID")).text();
}
} // namespace

bool CDomDocument::sanitizeCheck(const QDomDocument &oDoc)
{
    const QDomNodeList lstTokens = oDoc.elementsByTagName(QStringLiteral("TOKEN"));
    for (int i = 0; i < lstTokens.size(); ++i) {
        const QDomElement oToken = lstTokens.at(i).toElement();
        if (tokenId(oToken).isEmpty()) {
            qDebug() << "CDomDocument::sanitizeCheck - WARNING - token in xml has no ID -"
                     << writtenOut(oToken);
            return false;
        }
        for (QDomElement oChild = oToken.firstChildElement(); !oChild.isNull();
             oChild = oChild.nextSiblingElement()) {
            if (hasLineBreak(oChild.tagName())) {
                qDebug() << "CDomDocument::sanitizeCheck - WARNING - token:" << oChild.tagName()
                         << "contains illigal characters" << writtenOut(oChild);
                return false;
            }
            if (hasLineBreak(oChild.text())) {
                qDebug() << "CDomDocument::sanitizeCheck - WARNING - token:" << oChild.tagName()
                         << "value contains illigal characters" << oChild.text();
                return false;
            }
        }
        // elementsByTagName looks at all levels below the token, so a TOKEN wrapped in another
        // child is found as well as a direct one.
        if (!oToken.elementsByTagName(QStringLiteral("TOKEN")).isEmpty()) {
            qDebug() << "CDomDocument::sanitizeCheck - WARNING - token:" << tokenId(oToken)
                     << "has more tokens (and might have a bad format)";
            return false;
        }
    }
    return true;
}

bool CDomDocument::mergeContent(QDomDocument &oDoc, const QString &strText, QString *pstrMessage,
                                int *pnLine, int *pnColumn, bool bSanitize)
{
    QDomDocument oNew;
    if (!oNew.setContent(strText, pstrMessage, pnLine, pnColumn))
        return false;
    if (bSanitize && !sanitizeCheck(oNew))
        return false;
    if (oDoc.documentElement().isNull() && !oDoc.hasChildNodes())
        return oDoc.setContent(strText, pstrMessage, pnLine, pnColumn);

    // The targets are copied into a plain list because a QDomNodeList follows the tree; this list
    // grows only where a token is appended below.
    const QDomNodeList lstTargets = oDoc.elementsByTagName(QStringLiteral("TOKEN"));
    QList<QDomElement> lstTargetTokens;
    for (int i = 0; i < lstTargets.size(); ++i)
        lstTargetTokens.append(lstTargets.at(i).toElement());
    const QDomNodeList lstNew = oNew.elementsByTagName(QStringLiteral("TOKEN"));
    for (int i = 0; i < lstNew.size(); ++i) {
        const QDomElement oNewToken = lstNew.at(i).toElement();
        const QString strId = tokenId(oNewToken);
        QDomElement oTarget;
        // The first target with the ID wins: "gain" in the update finds "GAIN" here, and a later
        // target with the same ID is left alone.
        for (const QDomElement &oCandidate : lstTargetTokens)
            if (tokenId(oCandidate).compare(strId, Qt::CaseInsensitive) == 0) {
                oTarget = oCandidate;
                break;
            }
        // The last known token shows where a new one belongs. Without any token in the target
        // there is no such place, and the update's token is passed over.
        if (oTarget.isNull()) {
            if (lstTargetTokens.isEmpty())
                continue;
            // The added token joins the list too, so that a second token with the same ID in the
            // update merges into it.
            oTarget = oDoc.importNode(oNewToken, true).toElement();
            lstTargetTokens.last().parentNode().appendChild(oTarget);
            lstTargetTokens.append(oTarget);
        }
        // Children that the update does not name stay. A target with VAL 1 and UNIT m, updated
        // with VAL 2, ends with VAL 2 and UNIT m; the ID child is replaced as well and takes the
        // update's spelling.
        for (QDomNode oChild = oNewToken.firstChild(); !oChild.isNull();
             oChild = oChild.nextSibling()) {
            const QDomNode oCopy = oDoc.importNode(oChild, true);
            QDomNode oOld = oTarget.firstChild();
            while (!oOld.isNull() && oOld.nodeName() != oChild.nodeName())
                oOld = oOld.nextSibling();
            if (oOld.isNull())
                oTarget.appendChild(oCopy);
            else
                oTarget.replaceChild(oCopy, oOld);
        }
    }
    return true;
}
