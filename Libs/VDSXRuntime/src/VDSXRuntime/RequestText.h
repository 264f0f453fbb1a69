#pragma once

#include <QString>

// What text may go into a request sentence for the processing unit. A sentence is one line
// of comma-separated fields that starts at "$" and may end in a "*" checksum: text holding
// either mark or a line end would end the request early or start another, and a comma in
// what is meant as one field gives the unit fields the station never meant. Each check
// answers why the text cannot go, in words for the operator; empty when it can.
class CRequestText
{
public:
    // Digits of the line-number field ("0000").
    static constexpr int kLineNumberDigits = 4;
    // Digits of a serial number: any that fits the unit's integer.
    static constexpr int kSerialDigits = 9;

    // Text anywhere in a request.
    static QString sentenceProblem(const QString &strText);
    // Text that is one field of a request.
    static QString fieldProblem(const QString &strText);
    // The line number the operator typed.
    static QString lineNumberProblem(const QString &strText);
    // A sounder's serial number the operator typed.
    static QString serialProblem(const QString &strText);

private:
    static bool digitsOnly(const QString &strText, int nMaxDigits);
};
