#!/usr/bin/env python3
"""Lists the waits in the tests that last a fixed time, and fails on any of it.

A test that waits a fixed number of milliseconds for something that must happen fails where
the machine is slower than the one it was written on: an instrumented build, a machine loaded
several times over by the suite beside other work. Every wait in the tests therefore goes
through the suite's stretch (tests/common/TestEnvironment.h): vdsxtest::waitFor(pred, ms),
which stretches its bound itself, or vdsxtest::scaledMs(ms) around the bound handed to
anything else. This check reads every C++ source of the tests, their support libraries and
helper programs (tests/, testsupport/ and testhelper/ below Apps/, Libs/ and Tools/, and the
shared tests/ folder) and reports each wait whose time is fixed:
  - the toolkit's blocking waits of a process, socket or server (waitForReadyRead,
    waitForFinished, waitForStarted, ...) given a fixed time, or none (their half minute),
  - QTest's waits (qWaitFor, qWaitForWindowExposed, qWaitForWindowActive) given a fixed time
    or none (their five seconds), QTRY_* (five seconds, or the fixed time of _WITH_TIMEOUT),
  - a signal spy's wait() given a fixed time or none (five seconds), and any wait(), wait_for(),
    wait_until() or tryAcquire() given a fixed time (a thread, a condition, a future),
  - a deadline of a fixed time: QDeadlineTimer, QElapsedTimer's elapsed() compared with a
    number or hasExpired(), a clock's now() plus a duration, QTimer::singleShot,
  - poll() and epoll_wait() given a fixed time,
  - a sleep (sleep_for, msleep, usleep, qSleep, qWait) longer than a step of a polling loop
    (20 ms): a sleep is no way to wait for something.
A time is fixed when it is made of numbers only, or of names that the test sources define
as numbers (constexpr int kWaitMs = 5000); a time that goes through scaledMs() or slowdown()
is stretched, and one made of anything else (a parameter, a product's injected wait) is left
to whoever computed it. A time of 0 is no wait; -1 (for ever) is no fixed time.

Usage: scripts/check-waits.py [--quiet] [FILE...]
With files, only those are read.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOP_FOLDERS = ("Apps", "Libs", "Tools")
TEST_FOLDERS = {"tests", "testsupport", "testhelper"}
EXTENSIONS = (".cpp", ".h")
# A sleep up to this long is a step of a loop that polls for its condition.
SLICE_MS = 20

HOW = ("stretch it with the suite's slowdown (tests/common/TestEnvironment.h): "
       "wait on the condition itself with vdsxtest::waitFor([&] { return ...; }, %(ms)s), "
       "or hand the call a stretched time: %(example)s")

# The toolkit's blocking waits: (name, index of the time argument, default when left out or
# None when the default waits not at all).
QT_WAITS = [
    ("waitForReadyRead", 0, 30000),
    ("waitForBytesWritten", 0, 30000),
    ("waitForFinished", 0, 30000),
    ("waitForStarted", 0, 30000),
    ("waitForConnected", 0, 30000),
    ("waitForDisconnected", 0, 30000),
    ("waitForEncrypted", 0, 30000),
    ("waitForNewConnection", 0, None),
    ("qWaitFor", 1, 5000),
    ("qWaitForWindowExposed", 1, 5000),
    ("qWaitForWindowActive", 1, 5000),
]
SLEEPS = ["sleep_for", "msleep", "usleep", "qSleep", "qWait", "sleep"]

NUMBER = re.compile(r"^(?:0[xX][0-9a-fA-F']+|[0-9][0-9']*(?:\.[0-9]*)?)(?:[uUlLfF]*|ms|s|us|min|h)$")
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
# Wrappers that keep a time as it is: casts and the chrono units.
NEUTRAL = {"int", "qint64", "quint64", "long", "unsigned", "double", "static_cast", "std",
           "chrono", "milliseconds", "seconds", "microseconds", "minutes", "duration", "ulong",
           "uint", "QDeadlineTimer", "qMax", "qMin", "max", "min", "size_t", "int64_t"}
STRETCH = re.compile(r"\b(?:scaledMs|slowdown)\s*\(")
# A name defined as a number: constexpr int kWaitMs = 5000; const qint64 nMs{200}; #define.
CONSTANT = re.compile(
    r"(?:\b(?:constexpr|const)\b[^;=(){}]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*"
    r"(?:=\s*([^;{}]+?)|\{([^;{}]*)\})\s*;)"
    r"|(?:^\s*#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)[ \t]+([^\n]+)$)", re.M)


def strip_comments(strText):
    """Comments and string literals blanked, line breaks kept."""
    def blank(oMatch):
        s = oMatch.group(0)
        if s.startswith("/") or s.startswith("'"):
            return re.sub(r"[^\n]", " ", s)
        return '"' + re.sub(r"[^\n]", " ", s[1:-1]) + '"'
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])+\'', blank, strText,
                  flags=re.S)


def line_of(strText, nOffset):
    return strText.count("\n", 0, nOffset) + 1


def arguments(strText, nOpen):
    """The arguments of the call whose '(' is at nOpen, split at its own commas, and the offset
    after its ')'; None when the parentheses do not close."""
    nDepth = 0
    lstArgs = []
    nStart = nOpen + 1
    for i in range(nOpen, len(strText)):
        c = strText[i]
        if c in "([{":
            nDepth += 1
        elif c in ")]}":
            nDepth -= 1
            if nDepth == 0:
                lstArgs.append(strText[nStart:i].strip())
                return [a for a in lstArgs if a] if any(lstArgs) else [], i + 1
        elif c == "<" and nDepth == 1 and re.search(r"static_cast\s*$|_cast\s*$", strText[nStart:i]):
            nDepth += 1
        elif c == ">" and nDepth == 2 and re.search(r"_cast\s*<[^<>()]*$", strText[nStart:i]):
            nDepth -= 1
        elif c == "," and nDepth == 1:
            lstArgs.append(strText[nStart:i].strip())
            nStart = i + 1
    return None


def definitions(strText):
    """{name: [values]} of the names strText defines as constants."""
    mapFound = {}
    for oMatch in CONSTANT.finditer(strText):
        strName = oMatch.group(1) or oMatch.group(4)
        strValue = oMatch.group(2) or oMatch.group(3) or oMatch.group(5) or ""
        mapFound.setdefault(strName, []).append(strValue.strip())
    return mapFound


class CFixedNames:
    """Names defined as a fixed number of milliseconds (or seconds): those of the source
    itself first, then those of the suite's other sources (the headers it includes)."""

    def __init__(self, mapShared, strText=""):
        self.mapShared = mapShared
        self.mapOwn = definitions(strText)

    def value(self, strName, setSeen=None):
        """The name's number when every definition of it is fixed, else None."""
        setSeen = set() if setSeen is None else setSeen
        lstDefinitions = self.mapOwn.get(strName) or self.mapShared.get(strName)
        if strName in setSeen or not lstDefinitions:
            return None
        setSeen.add(strName)
        lstValues = [fixed_value(s, self, setSeen) for s in lstDefinitions]
        if not lstValues or any(v is None for v in lstValues):
            return None
        return max(lstValues)


def number(strToken):
    """A number as milliseconds where its suffix says seconds (10s), else as written."""
    if strToken.lower().startswith("0x"):
        return float(int(re.sub(r"[^0-9a-fA-F]", "", strToken[2:]) or "0", 16))
    oMatch = re.match(r"[0-9']*(?:\.[0-9]*)?", strToken)
    nValue = float(oMatch.group(0).replace("'", "") or 0)
    strSuffix = strToken[oMatch.end():]
    if strSuffix == "s":
        nValue *= 1000
    elif strSuffix == "min":
        nValue *= 60000
    elif strSuffix == "us":
        nValue /= 1000
    return nValue


def tokens(strExpr):
    return re.findall(r"[A-Za-z_][A-Za-z0-9_]*|[0-9][0-9A-Za-z_'.]*|::|\S", strExpr)


def fixed_value(strExpr, oNames, setSeen=None):
    """The time strExpr stands for when it is made of numbers and fixed names only (its
    largest number, in the expression's own unit), else None."""
    if not strExpr or STRETCH.search(strExpr):
        return None
    nLargest = None
    for strToken in tokens(strExpr):
        if NUMBER.match(strToken):
            nValue = number(strToken)
            nLargest = nValue if nLargest is None else max(nLargest, nValue)
        elif IDENT.fullmatch(strToken):
            if strToken in NEUTRAL:
                continue
            nValue = oNames.value(strToken, setSeen)
            if nValue is None:
                return None
            nLargest = nValue if nLargest is None else max(nLargest, nValue)
        elif strToken in "+-*/%()?:<>,.":
            continue
        else:
            if strToken != "::":
                return None
    if nLargest is None:
        return None
    nValue = arithmetic(strExpr, oNames, setSeen)
    if nValue is not None:
        nLargest = nValue
    if re.search(r"\bseconds\s*\(", strExpr) and "milliseconds" not in strExpr:
        nLargest *= 1000
    return nLargest


def arithmetic(strExpr, oNames, setSeen):
    """strExpr worked out when it is plain arithmetic of numbers and fixed names."""
    lstOut = []
    for strToken in tokens(strExpr):
        if NUMBER.match(strToken):
            lstOut.append(repr(number(strToken)))
        elif IDENT.fullmatch(strToken):
            if strToken in NEUTRAL:
                continue
            nValue = oNames.value(strToken, set(setSeen or ()))
            if nValue is None:
                return None
            lstOut.append(repr(nValue))
        elif strToken in "+-*/()":
            lstOut.append(strToken)
        elif strToken != "::":
            return None
    try:
        return float(eval("".join(lstOut) or "None", {"__builtins__": {}}, {}))  # noqa: S307
    except Exception:  # pylint: disable=broad-except
        return None


def is_no_wait(strExpr):
    """0 waits not at all; -1 waits for ever, which is no fixed time."""
    s = re.sub(r"\s|std::chrono::|milliseconds|seconds|[()]", "", strExpr)
    return s in ("0", "-1", "0ms", "0s")


def finding(strPath, strText, nOffset, strWhat, strMs, strExample):
    return (strPath, line_of(strText, nOffset), strWhat,
            HOW % {"ms": strMs, "example": strExample})


def ms_text(nValue):
    return "%d" % nValue if nValue is not None else "<ms>"


def calls(strText, strName, bMember=None):
    """(offset of the name, arguments, end) of each call of strName."""
    for oMatch in re.finditer(r"(?<![A-Za-z0-9_])%s\s*\(" % re.escape(strName), strText):
        if bMember is not None:
            strBefore = strText[:oMatch.start()].rstrip()
            bIsMember = strBefore.endswith(".") or strBefore.endswith("->")
            if bIsMember != bMember:
                continue
        oArgs = arguments(strText, oMatch.end() - 1)
        if oArgs is not None:
            yield oMatch.start(), oArgs[0], oArgs[1]


def waits(strPath, strText, oNames):
    """The fixed waits of one source."""
    lstFound = []

    # The toolkit's blocking waits.
    for strName, nIndex, nDefault in QT_WAITS:
        for nOffset, lstArgs, _ in calls(strText, strName):
            strBefore = strText[max(0, nOffset - 40):nOffset]
            if re.search(r"\b(?:bool|void|int|auto)\s+(?:\w+::)?$", strBefore):
                continue  # a declaration of a function of that name
            if len(lstArgs) <= nIndex:
                if nDefault is None:
                    continue
                strExample = "%s(%sint(vdsxtest::scaledMs(%d)))" % (
                    strName, "..., " if nIndex else "", nDefault)
                lstFound.append(finding(strPath, strText, nOffset,
                                        "%s() without a time waits the toolkit's fixed %d ms"
                                        % (strName, nDefault), str(nDefault), strExample))
                continue
            strArg = lstArgs[nIndex]
            nValue = fixed_value(strArg, oNames)
            if nValue is None or is_no_wait(strArg):
                continue
            lstFound.append(finding(strPath, strText, nOffset,
                                    "%s(%s) waits a fixed %s ms" % (strName, strArg, ms_text(nValue)),
                                    ms_text(nValue), "%s(%sint(vdsxtest::scaledMs(%s)))"
                                    % (strName, "..., " if nIndex else "", strArg)))

    # QTRY_*: five seconds, or the fixed time given.
    for oMatch in re.finditer(r"\b(QTRY_[A-Z_]+)\s*\(", strText):
        strName = oMatch.group(1)
        oArgs = arguments(strText, oMatch.end() - 1)
        strExample = ("QTRY_VERIFY_WITH_TIMEOUT(cond, int(vdsxtest::scaledMs(5000))), or "
                      "ASSERT_TRUE(vdsxtest::waitFor([&] { return cond; }))")
        if not strName.endswith("_WITH_TIMEOUT"):
            lstFound.append(finding(strPath, strText, oMatch.start(),
                                    "%s waits QTest's fixed 5000 ms" % strName, "5000", strExample))
        elif oArgs and oArgs[0]:
            nValue = fixed_value(oArgs[0][-1], oNames)
            if nValue is not None:
                lstFound.append(finding(strPath, strText, oMatch.start(),
                                        "%s waits a fixed %s ms" % (strName, ms_text(nValue)),
                                        ms_text(nValue), strExample))

    # A signal spy's wait: five seconds when given none. Threads, conditions and semaphores
    # with a time. The tests' own wait helpers stretch their bounds themselves.
    setSpies = set(re.findall(r"\bQSignalSpy\s+([A-Za-z_][A-Za-z0-9_]*)\s*[({;]", strText))
    setWaiters = setSpies | set(re.findall(
        r"\b(?:QThread|QWaitCondition|QSemaphore|QFutureWatcher<[^>]*>)\s*\*?\s*"
        r"([A-Za-z_][A-Za-z0-9_]*)\s*[({;=]", strText)) | set(re.findall(
            r"\b([A-Za-z_][A-Za-z0-9_]*)\s*=\s*QThread::create\b", strText))
    for nOffset, lstArgs, _ in calls(strText, "wait", bMember=True):
        strObject = re.search(r"([A-Za-z_][A-Za-z0-9_]*)\s*(?:\(\s*\))?\s*(?:\.|->)\s*$",
                              strText[:nOffset])
        bKnown = strObject is not None and (strObject.group(1) in setWaiters
                                            or strObject.group(1) == "thread")
        # Any other object's wait(5000): a wait of the code under test given a fixed time.
        if not bKnown and not (len(lstArgs) == 1 and NUMBER.match(lstArgs[0])):
            continue
        bSpy = strObject.group(1) in setSpies
        if not lstArgs:
            if bSpy:
                lstFound.append(finding(strPath, strText, nOffset,
                                        "QSignalSpy::wait() without a time waits a fixed 5000 ms",
                                        "5000", "%s.wait(int(vdsxtest::scaledMs(5000)))"
                                        % strObject.group(1)))
            continue
        for strArg in lstArgs:
            nValue = fixed_value(strArg, oNames)
            if nValue is not None and not is_no_wait(strArg):
                lstFound.append(finding(strPath, strText, nOffset,
                                        "wait(%s) waits a fixed %s ms" % (strArg, ms_text(nValue)),
                                        ms_text(nValue), "wait(int(vdsxtest::scaledMs(%s)))" % strArg))
                break

    # Conditions, futures, semaphores: any argument that is a fixed time.
    for strName in ("wait_for", "wait_until", "tryAcquire", "try_acquire_for"):
        for nOffset, lstArgs, _ in calls(strText, strName):
            for nIndex, strArg in enumerate(lstArgs):
                if strName == "tryAcquire" and nIndex == 0:
                    continue  # how many, not how long
                if not re.search(r"milliseconds|seconds|\d(?:ms|s)\b|^\s*\d+\s*$|^k\w*$|Ms\b", strArg):
                    continue
                nValue = fixed_value(strArg, oNames)
                if nValue is None or is_no_wait(strArg):
                    continue
                lstFound.append(finding(strPath, strText, nOffset,
                                        "%s(..., %s) waits a fixed %s ms" % (strName, strArg,
                                                                            ms_text(nValue)),
                                        ms_text(nValue),
                                        "%s(..., std::chrono::milliseconds(vdsxtest::scaledMs(%s)))"
                                        % (strName, ms_text(nValue))))
                break

    # A fixed duration handed to a wait of the tests' own or of the code under test
    # (waitForCount(2, milliseconds(4000))).
    for oMatch in re.finditer(r"(?<![A-Za-z0-9_])(wait[A-Z][A-Za-z0-9_]*)\s*\(", strText):
        oArgs = arguments(strText, oMatch.end() - 1)
        if oArgs is None or oMatch.group(1) in dict((n, 0) for n, _, _ in QT_WAITS):
            continue
        for strArg in oArgs[0]:
            if not re.search(r"\b(?:milliseconds|seconds)\s*[({]|\b\d+(?:ms|s)\b", strArg):
                continue
            nValue = fixed_value(strArg, oNames)
            if nValue is None or is_no_wait(strArg):
                continue
            lstFound.append(finding(strPath, strText, oMatch.start(),
                                    "%s(..., %s) waits a fixed %s ms" % (oMatch.group(1), strArg,
                                                                        ms_text(nValue)),
                                    ms_text(nValue), "%s(..., std::chrono::milliseconds("
                                    "vdsxtest::scaledMs(%s)))" % (oMatch.group(1), ms_text(nValue))))
            break

    # Deadlines.
    for nOffset, lstArgs, _ in calls(strText, "QDeadlineTimer"):
        if lstArgs and fixed_value(lstArgs[0], oNames) is not None and not is_no_wait(lstArgs[0]):
            nValue = fixed_value(lstArgs[0], oNames)
            lstFound.append(finding(strPath, strText, nOffset,
                                    "QDeadlineTimer(%s) is a fixed %s ms" % (lstArgs[0], ms_text(nValue)),
                                    ms_text(nValue), "QDeadlineTimer(vdsxtest::scaledMs(%s))" % lstArgs[0]))
    for oMatch in re.finditer(r"\bQDeadlineTimer\s+[A-Za-z_][A-Za-z0-9_]*\s*[({]", strText):
        oArgs = arguments(strText, oMatch.end() - 1)
        if oArgs and oArgs[0] and fixed_value(oArgs[0][0], oNames) is not None \
                and not is_no_wait(oArgs[0][0]):
            nValue = fixed_value(oArgs[0][0], oNames)
            lstFound.append(finding(strPath, strText, oMatch.start(),
                                    "a QDeadlineTimer of a fixed %s ms" % ms_text(nValue),
                                    ms_text(nValue), "QDeadlineTimer o(vdsxtest::scaledMs(%s))"
                                    % oArgs[0][0]))
    for oMatch in re.finditer(r"\belapsed\s*\(\s*\)\s*(<=|<|>=|>)\s*([^;&|)]+)", strText):
        strBound = oMatch.group(2).strip()
        nValue = fixed_value(strBound, oNames)
        if nValue is not None and not is_no_wait(strBound):
            lstFound.append(finding(strPath, strText, oMatch.start(),
                                    "elapsed() %s %s is a fixed deadline of %s ms"
                                    % (oMatch.group(1), strBound, ms_text(nValue)), ms_text(nValue),
                                    "elapsed() %s vdsxtest::scaledMs(%s)" % (oMatch.group(1), strBound)))
    for nOffset, lstArgs, _ in calls(strText, "hasExpired"):
        if lstArgs and fixed_value(lstArgs[0], oNames) is not None:
            nValue = fixed_value(lstArgs[0], oNames)
            lstFound.append(finding(strPath, strText, nOffset,
                                    "hasExpired(%s) is a fixed deadline of %s ms"
                                    % (lstArgs[0], ms_text(nValue)), ms_text(nValue),
                                    "hasExpired(vdsxtest::scaledMs(%s))" % lstArgs[0]))
    for oMatch in re.finditer(r"\bnow\s*\(\s*\)\s*\+\s*([^;,]+)", strText):
        strAdded = oMatch.group(1).strip()
        nValue = fixed_value(strAdded, oNames)
        if nValue is not None and not is_no_wait(strAdded):
            lstFound.append(finding(strPath, strText, oMatch.start(),
                                    "now() + %s is a fixed deadline of %s ms"
                                    % (strAdded, ms_text(nValue)), ms_text(nValue),
                                    "now() + std::chrono::milliseconds(vdsxtest::scaledMs(%s))"
                                    % ms_text(nValue)))
    for nOffset, lstArgs, _ in calls(strText, "singleShot"):
        if lstArgs and fixed_value(lstArgs[0], oNames) is not None and not is_no_wait(lstArgs[0]):
            nValue = fixed_value(lstArgs[0], oNames)
            lstFound.append(finding(strPath, strText, nOffset,
                                    "QTimer::singleShot(%s, ...) is a fixed deadline of %s ms"
                                    % (lstArgs[0], ms_text(nValue)), ms_text(nValue),
                                    "QTimer::singleShot(int(vdsxtest::scaledMs(%s)), ...)"
                                    % lstArgs[0]))

    # poll() and epoll_wait(): the last argument.
    for strName, nIndex in (("poll", 2), ("epoll_wait", 3)):
        for nOffset, lstArgs, _ in calls(strText, strName, bMember=False):
            if len(lstArgs) <= nIndex:
                continue
            strArg = lstArgs[nIndex]
            nValue = fixed_value(strArg, oNames)
            if nValue is None or is_no_wait(strArg):
                continue
            lstFound.append(finding(strPath, strText, nOffset,
                                    "%s(..., %s) waits a fixed %s ms" % (strName, strArg,
                                                                        ms_text(nValue)),
                                    ms_text(nValue), "::%s(..., int(vdsxtest::scaledMs(%s)))"
                                    % (strName, strArg)))

    # Sleeps longer than a step of a polling loop.
    for strName in SLEEPS:
        for nOffset, lstArgs, _ in calls(strText, strName):
            strBefore = strText[max(0, nOffset - 40):nOffset]
            if strName == "sleep" and not re.search(r"(?:::|\bstd::)\s*$", strBefore):
                continue  # ::sleep(seconds) only; a member called sleep is another thing
            if not lstArgs:
                continue
            nValue = fixed_value(lstArgs[0], oNames)
            if nValue is None:
                continue
            if strName == "usleep":
                nValue /= 1000.0
            elif strName == "sleep" or (strName == "sleep_for" and "milliseconds" not in lstArgs[0]
                                        and re.search(r"\bseconds\b", lstArgs[0])):
                nValue = nValue if strName == "sleep_for" else nValue * 1000
            if nValue <= SLICE_MS:
                continue
            lstFound.append((strPath, line_of(strText, nOffset),
                             "%s(%s) sleeps a fixed %d ms" % (strName, lstArgs[0], nValue),
                             "a sleep is no way to wait for something: wait on the condition "
                             "itself with vdsxtest::waitFor([&] { return ...; }, bound), which "
                             "stretches the bound with the suite's slowdown "
                             "(tests/common/TestEnvironment.h); a loop that polls sleeps at "
                             "most %d ms a step" % SLICE_MS))
    return lstFound


def sources():
    lstFiles = []
    for strTop in TOP_FOLDERS + ("tests",):
        for strDir, lstDirs, lstNames in os.walk(os.path.join(ROOT, strTop)):
            lstDirs[:] = sorted(d for d in lstDirs if not d.startswith("build"))
            lstParts = os.path.relpath(strDir, ROOT).split(os.sep)
            if strTop != "tests" and not TEST_FOLDERS.intersection(lstParts):
                continue
            for strName in sorted(lstNames):
                if strName.endswith(EXTENSIONS):
                    lstFiles.append(os.path.relpath(os.path.join(strDir, strName), ROOT))
    return lstFiles


def read(strPath):
    with open(os.path.join(ROOT, strPath), encoding="utf-8", errors="replace") as oFile:
        return strip_comments(oFile.read())


def main():
    bQuiet = "--quiet" in sys.argv[1:]
    lstGiven = [os.path.relpath(os.path.abspath(a), ROOT) for a in sys.argv[1:] if a != "--quiet"]
    lstFiles = lstGiven or sources()
    mapTexts = {strFile: read(strFile) for strFile in lstFiles}
    # The names of the suite's shared headers are known to every source that includes them.
    mapShared = {}
    for strFile in set(sources()) | set(lstFiles):
        for strName, lstValues in definitions(mapTexts.get(strFile) or read(strFile)).items():
            mapShared.setdefault(strName, []).extend(lstValues)
    nFound = 0
    for strFile in lstFiles:
        oNames = CFixedNames(mapShared, mapTexts[strFile])
        for strPath, nLine, strWhat, strHow in waits(strFile, mapTexts[strFile], oNames):
            nFound += 1
            print("FIXED    %s:%d: %s; %s" % (strPath, nLine, strWhat, strHow))
    if nFound:
        print("check-waits: %d wait(s) of a fixed time in the tests; a run on a busy or "
              "instrumented machine takes them for a hang" % nFound)
        return 1
    if not bQuiet:
        print("check-waits: every wait in the tests follows the suite's slowdown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
