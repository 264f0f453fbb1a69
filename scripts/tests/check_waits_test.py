#!/usr/bin/env python3
"""The wait check finds each kind of fixed wait planted in a test source, and only those.

Each case is a source file written into a temporary folder and checked as the check checks the
suite's own (scripts/check-waits.py with the file named): a planted fixed wait must fail the
check with its line named and the way to stretch it, a stretched one must pass it.
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-waits.py")

# (case, code, what the check must name)
PLANTED = [
    ("process read with a number", "void f(QProcess &o) { o.waitForReadyRead(5000); }\n",
     "waitForReadyRead(5000) waits a fixed 5000 ms"),
    ("process finish without a time", "bool f(QProcess &o) { return o.waitForFinished(); }\n",
     "waitForFinished() without a time waits the toolkit's fixed 30000 ms"),
    ("socket connect with a named number",
     "constexpr int kConnectMs = 3000;\n"
     "bool f(QTcpSocket &o) { return o.waitForConnected(kConnectMs); }\n",
     "waitForConnected(kConnectMs) waits a fixed 3000 ms"),
    ("window shown without a time",
     "bool f(QWidget *p) { return QTest::qWaitForWindowExposed(p); }\n",
     "qWaitForWindowExposed() without a time"),
    ("QTRY without a time", "void f(bool b) { QTRY_VERIFY(b); }\n",
     "QTRY_VERIFY waits QTest's fixed 5000 ms"),
    ("QTRY with a fixed time", "void f(bool b) { QTRY_VERIFY_WITH_TIMEOUT(b, 2000); }\n",
     "QTRY_VERIFY_WITH_TIMEOUT waits a fixed 2000 ms"),
    ("signal spy without a time",
     "bool f(QObject *p) { QSignalSpy oSpy(p, &QObject::destroyed); return oSpy.wait(); }\n",
     "QSignalSpy::wait() without a time"),
    ("thread with a number", "bool f(QThread *poThread) { return poThread->wait(10000); }\n",
     "wait(10000) waits a fixed 10000 ms"),
    ("condition with seconds",
     "bool f(std::condition_variable &c, std::unique_lock<std::mutex> &l)\n"
     "{\n    return c.wait_for(l, std::chrono::seconds(10), [] { return true; });\n}\n",
     "waits a fixed 10000 ms"),
    ("future with a literal", "void f(std::future<void> &o) { o.wait_for(200ms); }\n",
     "waits a fixed 200 ms"),
    ("semaphore", "bool f(QSemaphore &o) { return o.tryAcquire(1, 5000); }\n",
     "tryAcquire(..., 5000) waits a fixed 5000 ms"),
    ("deadline", "void f() { QDeadlineTimer oDeadline(4000); (void)oDeadline; }\n",
     "a QDeadlineTimer of a fixed 4000 ms"),
    ("elapsed compared with a number",
     "void f(QElapsedTimer &o, bool &b) { while (!b && o.elapsed() < 4000) {} }\n",
     "elapsed() < 4000 is a fixed deadline of 4000 ms"),
    ("clock plus a duration",
     "auto f() { return std::chrono::steady_clock::now() + std::chrono::milliseconds(4000); }\n",
     "is a fixed deadline of 4000 ms"),
    ("timer worked out from numbers",
     "void f(bool &b) { QTimer::singleShot(4 * (100 + 50), [&] { b = true; }); }\n",
     "is a fixed deadline of 600 ms"),
    ("poll", "int f(pollfd &p) { return ::poll(&p, 1, 4000); }\n",
     "poll(..., 4000) waits a fixed 4000 ms"),
    ("a wait of the tests' own given a duration",
     "bool f(CReceiver &o) { return o.waitForCount(2, std::chrono::milliseconds(4000)); }\n",
     "waitForCount(..., std::chrono::milliseconds(4000)) waits a fixed 4000 ms"),
    ("a sleep longer than a step",
     "void f() { std::this_thread::sleep_for(std::chrono::milliseconds(500)); }\n",
     "sleeps a fixed 500 ms"),
    ("a sleep in seconds", "void f() { ::sleep(2); }\n", "sleeps a fixed 2000 ms"),
]

# (case, code): waits that follow the suite's stretch, or no wait at all.
CLEAN = [
    ("stretched read",
     "void f(QProcess &o) { o.waitForReadyRead(int(vdsxtest::scaledMs(5000))); }\n"),
    ("stretched named number",
     "constexpr int kConnectMs = 3000;\n"
     "bool f(QTcpSocket &o) { return o.waitForConnected(int(vdsxtest::scaledMs(kConnectMs))); }\n"),
    ("the suite's wait on a condition",
     "bool f(bool &b) { return vdsxtest::waitFor([&] { return b; }, 5000); }\n"),
    ("a bound handed in",
     "bool f(QProcess &o, int nBoundMs) { return o.waitForFinished(nBoundMs); }\n"),
    ("no wait", "bool f(QProcess &o) { return o.waitForReadyRead(0); }\n"),
    ("stretched condition",
     "bool f(std::condition_variable &c, std::unique_lock<std::mutex> &l)\n{\n"
     "    return c.wait_for(l, std::chrono::milliseconds(vdsxtest::scaledMs(10000)),\n"
     "                      [] { return true; });\n}\n"),
    ("stretched deadline",
     "void f() { QDeadlineTimer oDeadline(vdsxtest::scaledMs(4000)); (void)oDeadline; }\n"),
    ("a step of a polling loop",
     "void f(bool &b) { while (!b) std::this_thread::sleep_for(std::chrono::milliseconds(5)); }\n"),
    ("a helper's wait stretched inside",
     "bool f(CStation &o) { return o.wait([] { return true; }, 60000, \"start\"); }\n"),
    ("a number in a comment", "// waitForReadyRead(5000) was too short\nvoid f() {}\n"),
    ("a number in a string", "const char *f() { return \"waitForFinished(3000)\"; }\n"),
]


# No bound of its own on a run of the check: ctest's limit of this test, which grows with the
# run's slowdown (cmake/VdsxTestLimits.cmake), ends one that hangs.
def run_check(*lstFiles):
    oRun = subprocess.run([sys.executable, CHECK, "--quiet", *lstFiles], capture_output=True,
                          text=True, check=False)
    return oRun.returncode, oRun.stdout + oRun.stderr


class CheckWaitsTest(unittest.TestCase):
    def setUp(self):
        self.oTemp = tempfile.TemporaryDirectory(prefix="check-waits-")
        self.addCleanup(self.oTemp.cleanup)

    def plant(self, strName, strCode):
        strPath = os.path.join(self.oTemp.name, strName.replace(" ", "_") + "Test.cpp")
        with open(strPath, "w", encoding="utf-8") as oFile:
            oFile.write(strCode)
        return strPath

    def test_planted_fixed_waits_fail_the_check(self):
        for strName, strCode, strNamed in PLANTED:
            with self.subTest(strName):
                nRc, strOut = run_check(self.plant(strName, strCode))
                self.assertEqual(nRc, 1, strOut)
                self.assertIn(strNamed, strOut)
                # The message says how to write it instead.
                self.assertIn("vdsxtest::", strOut)

    def test_stretched_waits_pass_the_check(self):
        for strName, strCode in CLEAN:
            with self.subTest(strName):
                nRc, strOut = run_check(self.plant(strName, strCode))
                self.assertEqual(nRc, 0, strOut)

    def test_the_suite_has_no_fixed_wait(self):
        nRc, strOut = run_check()
        self.assertEqual(nRc, 0, strOut)


if __name__ == "__main__":
    unittest.main()
