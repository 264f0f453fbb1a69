#!/usr/bin/env python3
"""The writer check finds each kind of opener planted in a source file, and only those.

Each case is a source file written into a temporary folder and checked as the check checks the
product's own (scripts/check-writers.py with the file named): a planted opener must fail the
check with its kind named, code that hands no name to a library must pass it.
"""

import os
import shutil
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
    ("QFile as a temporary, written",
     "bool f(const QString &strPath) { return QFile(strPath).open(QIODevice::WriteOnly); }\n",
     "QFile for writing"),
    ("QFile as a temporary, read",
     "bool f(const QString &strPath) { return QFile(strPath).open(QIODevice::ReadOnly); }\n",
     "QFile for reading"),
    ("QFile handed in by pointer",
     "bool f(QFile *poFile) { return poFile->open(QIODevice::WriteOnly); }\n",
     "QFile for writing"),
    ("QFile with its mode in a variable",
     "bool f(const QString &strPath, QIODevice::OpenMode eMode)\n{\n"
     "    QFile oFile(strPath);\n    return oFile.open(eMode);\n}\n",
     "QFile in a mode not spelled out"),
    ("QFile by make_shared",
     "bool f(const QString &strPath)\n{\n    auto pFile = std::make_shared<QFile>(strPath);\n"
     "    return pFile->open(QIODevice::WriteOnly | QIODevice::Truncate);\n}\n",
     "QFile for writing"),
    ("wide output stream",
     "void f(const char *pszPath) { std::wofstream os(pszPath); os << L\"x\"; }\n", "std stream"),
    ("basic output stream",
     "void f(const char *pszPath) { std::basic_ofstream<char> os(pszPath); os << 1; }\n",
     "std stream"),
    ("file buffer opened",
     "void f(const char *pszPath)\n{\n    std::filebuf oBuffer;\n"
     "    oBuffer.open(pszPath, std::ios::out);\n}\n",
     "std stream"),
    ("fopen with its mode in a variable",
     "FILE *f(const char *pszPath, const char *pszMode) { return fopen(pszPath, pszMode); }\n",
     "fopen in a mode not spelled out"),
    ("fopen64", "FILE *f(const char *pszPath) { return fopen64(pszPath, \"w\"); }\n",
     "fopen for writing"),
    ("freopen", "FILE *f(const char *pszPath) { return freopen(pszPath, \"a\", stdout); }\n",
     "fopen for writing"),
    ("open with its flags in a variable",
     "int f(const char *pszPath, int nFlags) { return ::open(pszPath, nFlags, 0600); }\n",
     "open with flags not spelled out"),
    ("open without the global qualifier, flags in a variable",
     "int f(const char *pszPath, int nFlags) { return open(pszPath, nFlags); }\n",
     "open with flags not spelled out"),
    ("open64",
     "int f(const char *pszPath) { return ::open64(pszPath, O_WRONLY | O_CREAT, 0600); }\n",
     "open for writing"),
    ("creat", "int f(const char *pszPath) { return ::creat(pszPath, 0600); }\n",
     "open for writing"),
    ("ODBC connection, wide",
     "void f(SQLHDBC h, SQLWCHAR *p)\n{\n"
     "    SQLDriverConnectW(h, nullptr, p, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);\n"
     "}\n",
     "ODBC target"),
    ("database connection cloned",
     "QSqlDatabase f(const QSqlDatabase &oDb)\n{\n"
     "    return QSqlDatabase::cloneDatabase(oDb, QStringLiteral(\"copy\"));\n}\n",
     "QSqlDatabase name"),
    ("file appender made by new",
     "void f()\n{\n    log4cplus::SharedAppenderPtr p(\n"
     "        new log4cplus::FileAppender(LOG4CPLUS_TEXT(\"a.log\")));\n}\n",
     "log4cplus appender"),
    ("rolling file appender made by name",
     "void f(const log4cplus::tstring &s) { log4cplus::RollingFileAppender oAppender(s); }\n",
     "log4cplus appender"),
    ("daily rolling file appender by make_shared",
     "void f(const log4cplus::tstring &s)\n{\n"
     "    auto p = std::make_shared<log4cplus::DailyRollingFileAppender>(s);\n}\n",
     "log4cplus appender"),
    ("basic configurator",
     "void f()\n{\n    log4cplus::BasicConfigurator oConfigurator;\n"
     "    oConfigurator.configure();\n}\n",
     "log4cplus configuration"),
    ("QLockFile by make_unique",
     "void f(const QString &strPath) { auto p = std::make_unique<QLockFile>(strPath); }\n",
     "QLockFile"),
    ("QPixmap made from a name",
     "QPixmap f(const QString &strPath) { return QPixmap(strPath); }\n", "image read by name"),
    ("QIcon made from a name",
     "QIcon f(const QString &strPath) { return QIcon(strPath); }\n", "image read by name"),
    ("QSvgRenderer made from a name",
     "bool f(const QString &strPath)\n{\n    QSvgRenderer oRenderer(strPath);\n"
     "    return oRenderer.isValid();\n}\n",
     "image read by name"),
    ("QMovie made from a name",
     "QMovie *f(const QString &strPath) { return new QMovie(strPath); }\n", "image read by name"),
    ("a temporary image saved by name",
     "bool f(const QString &strPath)\n{\n"
     "    return QImage(4, 4, QImage::Format_RGB32).save(strPath);\n}\n",
     "image saved by name"),
    ("a scaled image saved by name",
     "bool f(const QImage &oImage, const QString &strPath)\n{\n"
     "    return oImage.scaled(8, 8).save(strPath, \"PNG\");\n}\n",
     "image saved by name"),
    ("file copied by the standard library",
     "void f(const std::string &a, const std::string &b) { std::filesystem::copy_file(a, b); }\n",
     "file copied"),
    ("process output sent to a file",
     "void f(QProcess &o, const QString &strPath) { o.setStandardOutputFile(strPath); }\n",
     "process output to a file"),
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
    ("icons of the program's resources",
     "QIcon f() { return QIcon(QStringLiteral(\":/images/a.png\")); }\n"
     "QPixmap g() { return QPixmap(\":images/b.png\"); }\n"),
    ("icon of a pixmap drawn here",
     "QIcon f()\n{\n    QPixmap oPixmap(16, 16);\n    oPixmap.fill();\n"
     "    return QIcon(oPixmap);\n}\n"),
    ("pixmap of a size",
     "QPixmap f(const QSize &oSize) { QPixmap oPreview(oSize); return oPreview; }\n"),
    ("icon of an engine", "QIcon f(QIconEngine *p) { return QIcon(new CEngine(p)); }\n"),
    ("image encoded into a buffer",
     "QByteArray f(const QImage &oImage)\n{\n    QByteArray oBytes;\n"
     "    QBuffer oBuffer(&oBytes);\n    oImage.scaled(8, 8).save(&oBuffer, \"PNG\");\n"
     "    return oBytes;\n}\n"),
    ("process output thrown away",
     "void f(QProcess &o)\n{\n    o.setStandardOutputFile(QProcess::nullDevice());\n"
     "    o.setStandardErrorFile(QString());\n}\n"),
    ("QFile read on a descriptor opened and checked",
     "bool f(QFile &oFile, int nFd)\n{\n"
     "    return oFile.open(nFd, QIODevice::ReadOnly | QIODevice::Text,\n"
     "                      QFileDevice::AutoCloseHandle);\n}\n"),
    ("a stream on a descriptor opened and checked",
     "FILE *f(int nFd) { return ::fdopen(nFd, \"w\"); }\n"),
    ("a folder opened without waiting",
     "int f(const char *p) { return ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }\n"),
    ("a class's own open",
     "class C\n{\npublic:\n    bool open(const QString &strName, int nMode);\n"
     "    bool reopen() { return open(m_strName, m_nMode); }\n\nprivate:\n"
     "    QString m_strName;\n    int m_nMode = 0;\n};\n"
     "bool g(C &o) { return o.open(QString(), 1); }\n"),
    ("an appender's file name read back",
     "struct SName : log4cplus::FileAppenderBase {\n"
     "    static int of(const log4cplus::FileAppenderBase &o);\n};\n"),
]

# (case, product file on the allow-list, code added to it, kind the check must name): a file
# on the allow-list may hold only the openers marked as checked.
UNMARKED = [
    ("a second record written by the web stub", "Tools/WebPageStub/main.cpp",
     "void more(const QString &strPath)\n{\n    QFile oOther(strPath);\n"
     "    oOther.open(QIODevice::WriteOnly);\n}\n",
     "QFile for writing"),
    ("a second log configuration by file name",
     "Apps/VDSXMainApp/src/VDSXMainApp/StationLogging.cpp",
     "void more()\n{\n"
     "    log4cplus::PropertyConfigurator::doConfigure(LOG4CPLUS_TEXT(\"other.ini\"));\n}\n",
     "log4cplus configuration"),
    ("a marked writer of a kind not listed for the file", "Tools/WebPageStub/main.cpp",
     "void more(const char *pszPath)\n{\n    // writer-checked: planted\n"
     "    std::ofstream os(pszPath);\n}\n",
     "std stream"),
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

    # The check reads the files of the tree it stands in: a copy of it and of one allowed file,
    # changed, stands for the product tree with that change.
    def copy_of(self, strFile, fnChange):
        strRoot = os.path.join(self.oTemp.name, "tree")
        os.makedirs(os.path.join(strRoot, "scripts"), exist_ok=True)
        shutil.copy(CHECK, os.path.join(strRoot, "scripts"))
        strCopy = os.path.join(strRoot, strFile)
        os.makedirs(os.path.dirname(strCopy), exist_ok=True)
        with open(os.path.join(ROOT, strFile), encoding="utf-8") as oFile:
            strText = fnChange(oFile.read())
        with open(strCopy, "w", encoding="utf-8") as oFile:
            oFile.write(strText)
        oRun = subprocess.run([sys.executable, os.path.join(strRoot, "scripts", "check-writers.py"),
                               "--quiet", strCopy], capture_output=True, text=True, timeout=120,
                              check=False)
        return oRun.returncode, oRun.stdout + oRun.stderr, strText

    def test_an_allowed_file_lets_through_only_its_marked_openers(self):
        for strCase, strFile, strAdded, strKind in UNMARKED:
            with self.subTest(strCase):
                nCode, strOut, strText = self.copy_of(strFile, lambda s: s + "\n" + strAdded)
                # The opener stands on the added function's last line but one.
                nLine = strText.count("\n", 0, strText.rindex(strAdded)) + strAdded.count("\n") - 1
                self.assertEqual(nCode, 1, strOut)
                self.assertIn("%s:%d: %s " % (strFile, nLine, strKind), strOut)
                self.assertEqual(strOut.count("%s:" % strFile), 1, strOut)

    def test_an_unmarked_or_stale_mark_fails(self):
        strMark = "writer-checked:"
        lstCases = [
            ("the mark taken from the allowed opener", lambda s: s.replace(strMark, "checked:"),
             "UNMARKED"),
            ("a mark on no opener",
             lambda s: s + "\n// writer-checked: nothing below\nint n = 0;\n", "STALE"),
        ]
        for strCase, fnChange, strWord in lstCases:
            with self.subTest(strCase):
                nCode, strOut, _ = self.copy_of("Tools/WebPageStub/main.cpp", fnChange)
                self.assertEqual(nCode, 1, strOut)
                self.assertIn(strWord, strOut)

    def test_an_allowed_file_unchanged_passes_in_a_copy(self):
        nCode, strOut, _ = self.copy_of("Tools/WebPageStub/main.cpp", lambda s: s)
        self.assertEqual(nCode, 0, strOut)


if __name__ == "__main__":
    unittest.main()
