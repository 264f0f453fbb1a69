#!/usr/bin/env python3
"""The writer check finds each kind of opener planted in a source file, and only those.

Each case is a source file written into a temporary folder and checked as the check checks the
product's own (scripts/check-writers.py with the file named): a planted opener must fail the
check with its kind named, code that hands no name to a library must pass it.
"""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-writers.py")

# (case, code, kind the check must name)
PLANTED = [
    ("database named to the toolkit's driver",
     "void f(const QString &strPath)\n{\n"
     "    QSqlDatabase oDb = QSqlDatabase::addDatabase(QStringLiteral(\"QSQLITE\"));\n"
     "    oDb.setDatabaseName(strPath);\n    oDb.open();\n}\n",
     "QSqlDatabase name"),
    ("log configuration by file name",
     "void f()\n{\n"
     "    log4cplus::PropertyConfigurator oConfigurator(LOG4CPLUS_TEXT(\"log.ini\"));\n"
     "    oConfigurator.configure();\n}\n",
     "log4cplus configuration"),
    ("log configuration, static",
     "void f() { log4cplus::PropertyConfigurator::doConfigure(LOG4CPLUS_TEXT(\"log.ini\")); }\n",
     "log4cplus configuration"),
    ("QFile handed in and opened for reading",
     "QByteArray f(QFile &oFile)\n{\n"
     "    if (!oFile.open(QIODevice::ReadOnly))\n        return {};\n"
     "    return oFile.readAll();\n}\n",
     "QFile for reading"),
    ("QImage made from a name",
     "QImage f(const QString &strPath) { QImage oImage(strPath); return oImage; }\n",
     "image read by name"),
    ("QImage made from a name and a format",
     "QImage f(const QString &strPath) { return QImage(strPath, \"PNG\"); }\n",
     "image read by name"),
    ("QImageReader",
     "QImage f(const QString &strPath) { QImageReader oReader(strPath); return oReader.read(); }\n",
     "image read by name"),
    ("image loaded by name",
     "bool f(const QString &strPath) { QImage oImage; return oImage.load(strPath); }\n",
     "image read by name"),
]

# (case, code): nothing handed to a library by name.
CLEAN = [
    ("QImage of a size", "QImage f(const QSize &o) { return QImage(o, QImage::Format_RGB32); }\n"),
    ("QImage of sizes", "QImage f() { QImage oImage(4, 4, QImage::Format_RGB32); return oImage; }\n"),
    ("function returning a QImage", "class C\n{\n    QImage render(const QSize &oSize) const;\n};\n"),
    ("one of the program's resources", "QImage f() { return QImage(QStringLiteral(\":/a.png\")); }\n"),
    ("QFile handed in, opened on a checked descriptor",
     "bool f(QFile &oFile, int nFd)\n{\n"
     "    return oFile.open(nFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);\n}\n"),
    ("log configured from properties read elsewhere",
     "void f(const log4cplus::helpers::Properties &o) { (void)o.size(); }\n"),
]


def run_check(strFile):
    oRun = subprocess.run([sys.executable, CHECK, "--quiet", strFile], capture_output=True,
                          text=True, timeout=120, check=False)
    return oRun.returncode, oRun.stdout + oRun.stderr


class CheckWritersTest(unittest.TestCase):
    def setUp(self):
        self.oTemp = tempfile.TemporaryDirectory(prefix="check-writers-")
        self.addCleanup(self.oTemp.cleanup)

    def plant(self, strName, strCode):
        strPath = os.path.join(self.oTemp.name, strName.replace(" ", "_") + ".cpp")
        with open(strPath, "w", encoding="utf-8") as oFile:
            oFile.write(strCode)
        return strPath

    def test_a_planted_opener_fails_the_check_with_its_kind(self):
        for strCase, strCode, strKind in PLANTED:
            with self.subTest(strCase):
                nCode, strOut = run_check(self.plant(strCase, strCode))
                self.assertEqual(nCode, 1, strOut)
                self.assertIn(": %s " % strKind, strOut)

    def test_code_that_names_no_file_to_a_library_passes(self):
        for strCase, strCode in CLEAN:
            with self.subTest(strCase):
                nCode, strOut = run_check(self.plant(strCase, strCode))
                self.assertEqual(nCode, 0, strOut)

    def test_an_opener_on_the_allow_list_passes(self):
        nCode, strOut = run_check(
            os.path.join(ROOT, "Apps/VDSXMainApp/src/VDSXMainApp/StationLogging.cpp"))
        self.assertEqual(nCode, 0, strOut)


if __name__ == "__main__":
    unittest.main()
