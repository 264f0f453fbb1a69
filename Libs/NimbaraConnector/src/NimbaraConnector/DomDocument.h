#pragma once

#include <QDomDocument>
#include <QString>

// The processing unit's parameter XML: a list of TOKEN elements, each with an ID, merged
// token by token from updates that are checked first.
class CDomDocument : public QDomDocument
{
public:
    // True when every TOKEN has a non-empty first ID, no child tag or text holds a line
    // break and no TOKEN holds another; a document without tokens passes.
    static bool sanitizeCheck(const QDomDocument &oDoc);
    // Takes the text over into the document: whole when the document is empty, else token
    // by token (IDs compared without case; children replaced by name or appended). False
    // with the parser's message, line and column on a parse error, or when the sanitize
    // check refuses the text; the document is then unchanged.
    static bool mergeContent(QDomDocument &oDoc, const QString &strText, QString *pstrMessage,
                             int *pnLine, int *pnColumn, bool bSanitize);
};
