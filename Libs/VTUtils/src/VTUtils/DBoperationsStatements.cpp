// The fixed statements of the settings database. Every value is a bound parameter; the only
// identifiers that vary are table names chosen here and ship-parameter columns checked
// against a fixed list.
#include "VTUtils/DBoperations.h"

#include "VTUtils/DbStatement.h"
#include "VTUtils/SurveyData.h"

#include <cstring>

namespace {
// These names are spliced into SQL text, because a column name cannot be a bound parameter. A new
// ship-parameter column must be added here before getShipParameter or updateShipParameter will
// accept it. getComParams spells out its own list, in the same order.
const char *const s_aszShipColumns[]
    = {"DPComParams",     "APComParams",   "KeelComParams", "TideComParams",
       "LoggerComParams", "BaroComParams", "GeodiComParams"};

// Reads at most N characters, so a field filled to its last byte without a terminator is still
// read within bounds: ten characters in szLineIntervalValue[10] give a string of length 10.
template <std::size_t N>
std::string fieldText(const char (&szField)[N])
{
    return std::string(szField, strnlen(szField, N));
}

// Cuts the text to N - 1 characters and always terminates it, so a 10-byte field keeps the first 9
// characters. strncpy writes no terminator when the source is too long, hence the explicit one;
// for a shorter source it fills the rest with zeros.
template <std::size_t N>
void copyText(char (&szTarget)[N], const char *szSource)
{
    std::strncpy(szTarget, szSource, N - 1);
    szTarget[N - 1] = '\0';
}

// The order is shared by position with SLoggerColumns::bind and bindLoggerValues: three flags, two
// texts, three flags, one text, two flags. A column added or moved here must be added or moved in
// both, and the placeholders of the two INSERT statements must be counted again.
const char *const s_szLoggerColumns
    = "logging_enabled, logging_selected, dir_value_enabled, dir_value, file_value, "
      "browse_enabled, "
      "browse_selected, line_interval_value_enabled, line_interval_value, apply_enabled, "
      "apply_selected";

// The eleven columns shared by the three logger tables, bound in record order.
struct SLoggerColumns {
    // Each pointer is set by bind and holds a column value only after a successful fetch. Nothing
    // here frees what they point to, and they are read while the statement that handed them out
    // still exists.
    const uint32_t *apnFlags[3] = {};
    const char *szDir = nullptr;
    const char *szFile = nullptr;
    const uint32_t *apnMid[3] = {};
    const char *szInterval = nullptr;
    const uint32_t *apnApply[2] = {};

    // Binds columns in sequence, so a caller that selects something ahead of the shared columns
    // must bind it first, as getLoggerParam does with logger. It stops at the first null pointer,
    // and the caller then reports the failure from the same statement.
    bool bind(CDbStatement &oStmt)
    {
        for (auto &p : apnFlags)
            if (!(p = oStmt.bindColInt()))
                return false;
        if (!(szDir = oStmt.bindColText(300)) || !(szFile = oStmt.bindColText(300)))
            return false;
        for (auto &p : apnMid)
            if (!(p = oStmt.bindColInt()))
                return false;
        if (!(szInterval = oStmt.bindColText(10)))
            return false;
        for (auto &p : apnApply)
            if (!(p = oStmt.bindColInt()))
                return false;
        return true;
    }

    // Serves both SLoggerParam and STerratecParam because their fields carry the same names. It
    // leaves nReserved and nLogger alone; getLoggerParam fills the latter itself. Call it only
    // after fetch has succeeded.
    template <typename TRecord>
    void copyTo(TRecord &oOut) const
    {
        oOut.nLoggingEnabled = int(*apnFlags[0]);
        oOut.nLoggingSelected = int(*apnFlags[1]);
        oOut.nDirValueEnabled = int(*apnFlags[2]);
        copyText(oOut.szDirValue, szDir);
        copyText(oOut.szFileValue, szFile);
        oOut.nBrowseEnabled = int(*apnMid[0]);
        oOut.nBrowseSelected = int(*apnMid[1]);
        oOut.nLineIntervalValueEnabled = int(*apnMid[2]);
        copyText(oOut.szLineIntervalValue, szInterval);
        oOut.nApplyEnabled = int(*apnApply[0]);
        oOut.nApplySelected = int(*apnApply[1]);
    }
};

// The && chain fixes the binding order from left to right, which must follow s_szLoggerColumns,
// and ends at the first failed bind. Only the directory goes through removeDuplicateSeparators, so
// the path read back later can differ from the one passed in; the file name is stored as given.
template <typename TRecord>
bool bindLoggerValues(CDbStatement &oStmt, const TRecord &oParam)
{
    return oStmt.bindParam(oParam.nLoggingEnabled) && oStmt.bindParam(oParam.nLoggingSelected)
           && oStmt.bindParam(oParam.nDirValueEnabled)
           && oStmt.bindParam(removeDuplicateSeparators(fieldText(oParam.szDirValue)))
           && oStmt.bindParam(fieldText(oParam.szFileValue))
           && oStmt.bindParam(oParam.nBrowseEnabled) && oStmt.bindParam(oParam.nBrowseSelected)
           && oStmt.bindParam(oParam.nLineIntervalValueEnabled)
           && oStmt.bindParam(fieldText(oParam.szLineIntervalValue))
           && oStmt.bindParam(oParam.nApplyEnabled) && oStmt.bindParam(oParam.nApplySelected);
}
} // namespace

// The comparison is exact, including case: "DPComParams" passes, "dpcomparams" does not.
// "ComParams" is refused as well, since it is a column of ssv_parameters.
bool CDBoperations::isShipParameterColumn(const std::string &strColumn)
{
    for (const char *sz : s_aszShipColumns)
        if (strColumn == sz)
            return true;
    return false;
}

// The last step of the insert, delete and update operations, called once all parameters are bound.
// bNoDataOk tells execute whether a statement that reports no data still counts as done: inserts
// and deletes pass true, so deleting what is not there is no error, while the two updates pass
// false.
int CDBoperations::runWrite(CDbStatement &oStmt, bool bNoDataOk)
{
    if (!oStmt.execute(bNoDataOk))
        return fail(oStmt);
    // Kept for lastResult(), which callers can ask after a write that succeeded.
    m_nLastResult = oStmt.lastResult();
    return 0;
}

// Gives the insert operations the id behind a user name. pnUserId must not be null, and it is
// written only when a row was fetched; an unknown name ends in fail, so the callers stop before
// their INSERT.
int CDBoperations::lookupUserId(const std::string &strUser, int *pnUserId)
{
    CDbStatement oStmt(m_hDbc, m_oWait, "select id from users where name = ? ");
    const uint32_t *pnId = nullptr;
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !(pnId = oStmt.bindColInt())
        || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    *pnUserId = int(*pnId);
    return 0;
}

// Runs two queries one after the other on a single statement object. Either output may be null,
// and neither is written unless both the user and the sounder were found, so a caller never gets
// half a result.
int CDBoperations::getUserAndDalcomIds(const std::string &strUser, SSounderId oSounder,
                                       int *pnUserId, int *pnDalcomId)
{
    CDbStatement oStmt(m_hDbc, m_oWait, "select id from users where name = ? ");
    const uint32_t *pnId = nullptr;
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !(pnId = oStmt.bindColInt())
        || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    // Copied now because pnId is pointed at the column of the second query below.
    const int nUserId = int(*pnId);
    // reset puts new SQL on the statement, so the parameters and the result column are bound
    // afresh for it. The sounder is identified by type and serial number together.
    if (!oStmt.reset("select id from dalcom_parameters where soundertype = ? and serialnumber = ?")
        || !oStmt.bindParam(oSounder.nType) || !oStmt.bindParam(oSounder.nSerial)
        || !(pnId = oStmt.bindColInt()) || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    if (pnUserId)
        *pnUserId = nUserId;
    if (pnDalcomId)
        *pnDalcomId = int(*pnId);
    return 0;
}

// Finds the row through two joins: the user name leads to the id column, the process name through
// process.pid to the logger column. szTable goes into the SQL text unchecked, so it must remain a
// constant such as the "ath_param" and "grh_param" passed below. With a null pOut the call only
// tells whether such a row exists.
int CDBoperations::getLoggerParam(const char *szTable, const std::string &strUser,
                                  const std::string &strProcess, SLoggerParam *pOut)
{
    const std::string t = szTable;
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "SELECT logger, " + std::string(s_szLoggerColumns) + " FROM " + t
                           + ", users, process WHERE users.name = ? AND users.id = " + t
                           + ".id AND " + t + ".logger = process.pid AND process.processname = ? ");
    const uint32_t *pnLogger = nullptr;
    SLoggerColumns oCols;
    // The binding order mirrors the statement: the user name fills the first placeholder and the
    // process name the second, then logger is bound as the first result column ahead of the eleven
    // shared ones.
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !oStmt.bindParam(strProcess)
        || !(pnLogger = oStmt.bindColInt()) || !oCols.bind(oStmt) || !oStmt.execute(false)
        || !oStmt.fetch())
        return fail(oStmt);
    if (pOut) {
        pOut->nLogger = int(*pnLogger);
        oCols.copyTo(*pOut);
    }
    return 0;
}

int CDBoperations::getAthParam(const std::string &strUser, const std::string &strProcess,
                               SLoggerParam *pOut)
{
    return getLoggerParam("ath_param", strUser, strProcess, pOut);
}

int CDBoperations::getGrhParam(const std::string &strUser, const std::string &strProcess,
                               SLoggerParam *pOut)
{
    return getLoggerParam("grh_param", strUser, strProcess, pOut);
}

// Works like getLoggerParam without the process join, as terratec_param is looked up by user
// alone. The shared columns therefore start at the first result column.
int CDBoperations::getTerratecParam(const std::string &strUser, STerratecParam *pOut)
{
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "SELECT " + std::string(s_szLoggerColumns)
                           + " FROM terratec_param, users WHERE users.name = ? AND "
                             "users.id = terratec_param.id ");
    SLoggerColumns oCols;
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !oCols.bind(oStmt)
        || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    if (pOut)
        oCols.copyTo(*pOut);
    return 0;
}

int CDBoperations::getSerialLineStatus(const std::string &strUser, SSounderId oSounder,
                                       const std::string &strLinkName, SSerialLineStatus *pOut)
{
    CDbStatement oStmt(
        m_hDbc, m_oWait,
        "select link_name, ser_line_enabled, baud_enabled, baud_value, data_bits_enabled, "
        "data_bits_value, stop_bits_enabled, stop_bits_value, parity_enabled, parity_value from "
        "sb_serie_line_status, users, dalcom_parameters where users.name = ? and "
        "dalcom_parameters.soundertype = ? and dalcom_parameters.serialnumber = ? and "
        "dalcom_parameters.id = sb_serie_line_status.dalcom_id and users.id = "
        "sb_serie_line_status.user_id and link_name = ? ");
    const char *szLink = nullptr;
    // One pointer for each of the nine integer columns after link_name, in SELECT order.
    // apnTargets below lists the record fields in that same order, so the two are matched by index
    // alone: index 2 is baud_value and goes to nBaudValue.
    const uint32_t *apnValues[9] = {};
    bool bOk = oStmt.allocate() && oStmt.bindParam(strUser) && oStmt.bindParam(oSounder.nType)
               && oStmt.bindParam(oSounder.nSerial) && oStmt.bindParam(strLinkName)
               && (szLink = oStmt.bindColText(50));
    // bOk is tested before each bind, so after one failure no further column is bound and the
    // statement still holds the failure that fail reports.
    for (auto &p : apnValues)
        bOk = bOk && (p = oStmt.bindColInt());
    if (!bOk || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    if (pOut) {
        copyText(pOut->szLinkName, szLink);
        int *apnTargets[9]
            = {&pOut->nSerLineEnabled,  &pOut->nBaudEnabled,   &pOut->nBaudValue,
               &pOut->nDataBitsEnabled, &pOut->nDataBitsValue, &pOut->nStopBitsEnabled,
               &pOut->nStopBitsValue,   &pOut->nParityEnabled, &pOut->nParityValue};
        for (int i = 0; i < 9; ++i)
            *apnTargets[i] = int(*apnValues[i]);
    }
    return 0;
}

// Expects a statement already allocated with its parameters bound, and a pEntries that is not
// null. It appends to the vector and does not clear it, which lets getUserSerialLines gather two
// queries into one list. No rows is a success that adds nothing.
int CDBoperations::collectSerialLines(CDbStatement &oStmt, std::vector<SSerialLineEntry> *pEntries)
{
    const char *szLink = nullptr;
    if (!(szLink = oStmt.bindColText(50)) || !oStmt.execute(false))
        return fail(oStmt);
    while (oStmt.fetch()) {
        SSerialLineEntry oEntry;
        copyText(oEntry.szLinkName, szLink);
        // The position is the index in the combined list, not the link_seq column, which is
        // selected but not bound. If the first query gives COM1 and COM3, they get 0 and 1, and
        // COM10 from the second query gets 2.
        oEntry.nPosition = int(pEntries->size());
        pEntries->push_back(oEntry);
    }
    return 0;
}

// nModelId is compared with model_id, the column in which insertUserSerialLine stores the
// sounder's type.
int CDBoperations::getUserSerialLines(const std::string &strUser, int nModelId,
                                      std::vector<SSerialLineEntry> *pEntries)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    // COM1..COM9 sort before COM10.. only when the two lengths are queried apart.
    std::vector<SSerialLineEntry> aEntries;
    // Text order alone would give COM1, COM10, COM2. The length is one of these two literals, so
    // it is joined into the SQL and not bound; names of other lengths are not listed.
    for (const char *szLength : {"4", "5"}) {
        CDbStatement oStmt(m_hDbc, m_oWait,
                           std::string("select link_name, link_seq from user_ser_lines, users "
                                       "where users.name = ? and users.id =user_ser_lines.user_id "
                                       " and user_ser_lines.model_id = ? and length(link_name) = ")
                               + szLength + " order by link_name");
        if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !oStmt.bindParam(nModelId))
            return fail(oStmt);
        if (collectSerialLines(oStmt, &aEntries) != 0)
            return -1;
    }
    // The caller's vector is replaced only after both queries succeeded, and whatever it held
    // before is dropped. On a failure it stays as it was.
    if (pEntries)
        *pEntries = std::move(aEntries);
    return 0;
}

// COUNT(*) yields one row even for an empty table, so having no lines comes back as a count of 0
// and not as a missing row.
int CDBoperations::countComLines(int *pnCount)
{
    CDbStatement oStmt(m_hDbc, m_oWait, "SELECT COUNT(*) FROM sb_com_lines");
    const uint32_t *pnValue = nullptr;
    if (!oStmt.allocate() || !(pnValue = oStmt.bindColInt()) || !oStmt.execute(false)
        || !oStmt.fetch())
        return fail(oStmt);
    if (pnCount)
        *pnCount = int(*pnValue);
    return 0;
}

// Reads the first row of ssv_parameters that has a matching process entry; without that entry
// nothing is found, even if the parameters are stored. The text sizes bound below equal the sizes
// of the record's fields.
int CDBoperations::getSsvParameters(SSsvParameters *pOut)
{
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "select ssv_pid,processname,ssv_path,ssv_argument_str,rs232_port,"
                       "comment, ComParams from ssv_parameters, process where "
                       "ssv_parameters.ssv_pid = process.pid ");
    const uint32_t *pnPid = nullptr, *pnPort = nullptr;
    const char *szName = nullptr, *szPath = nullptr, *szArgs = nullptr, *szComment = nullptr,
               *szCom = nullptr;
    if (!oStmt.allocate() || !(pnPid = oStmt.bindColInt()) || !(szName = oStmt.bindColText(50))
        || !(szPath = oStmt.bindColText(300)) || !(szArgs = oStmt.bindColText(300))
        || !(pnPort = oStmt.bindColInt()) || !(szComment = oStmt.bindColText(300))
        || !(szCom = oStmt.bindColText(20)) || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    if (pOut) {
        pOut->nPid = int(*pnPid);
        copyText(pOut->szProcessName, szName);
        copyText(pOut->szPath, szPath);
        copyText(pOut->szArgumentStr, szArgs);
        pOut->nRs232Port = int(*pnPort);
        copyText(pOut->szComment, szComment);
        copyText(pOut->szComParams, szCom);
    }
    return 0;
}

// Fills index 0 from ssv_parameters and 1 to 7 from ship_parameters. The two tables are combined
// without a join condition, so both need a row for the read to succeed, and the first combination
// is used. The ssv_pid is the one updateSsvComParams writes to.
int CDBoperations::getComParams(std::array<std::string, 8> *pastrOut)
{
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "SELECT ComParams, DPComParams, APComParams, KeelComParams, "
                       "TideComParams, LoggerComParams, BaroComParams, GeodiComParams FROM "
                       "ssv_parameters, ship_parameters WHERE ssv_parameters.ssv_pid=59");
    const char *aszCols[8] = {};
    bool bOk = oStmt.allocate();
    for (auto &sz : aszCols)
        bOk = bOk && (sz = oStmt.bindColText(20));
    if (!bOk || !oStmt.execute(false) || !oStmt.fetch())
        return fail(oStmt);
    // Collected in a local array so that the clearing below is finished before the caller's array
    // is touched, and a failed read leaves that array unchanged.
    std::array<std::string, 8> astrValues;
    for (int i = 0; i < 8; ++i)
        astrValues[i] = aszCols[i];
    // A positioning or attitude line without a comma holds no parameter set.
    for (int i : {1, 2})
        if (astrValues[i].find(',') == std::string::npos)
            astrValues[i].clear();
    if (pastrOut)
        *pastrOut = astrValues;
    return 0;
}

int CDBoperations::getShipParameter(const std::string &strColumn, std::string *pstrValue)
{
    // This check must come before the statement is built, since the name becomes part of the SQL
    // text.
    if (!isShipParameterColumn(strColumn))
        return failText("Unknown ship parameter column: " + strColumn + "\n");
    CDbStatement oStmt(m_hDbc, m_oWait, "select " + strColumn + " from ship_parameters");
    const char *szValue = nullptr;
    if (!oStmt.allocate() || !(szValue = oStmt.bindColText(20)) || !oStmt.execute(false)
        || !oStmt.fetch())
        return fail(oStmt);
    if (pstrValue)
        *pstrValue = szValue;
    return 0;
}

// Adds a row without looking for an existing one, so a caller that wants to replace settings
// deletes the old row first. oParam.nLogger is not stored: the logger column is derived from
// strProcess.
int CDBoperations::insertLoggerParam(const char *szTable, const std::string &strUser,
                                     const std::string &strProcess, const SLoggerParam &oParam)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    int nUserId = 0;
    // An unknown user ends the call here, before anything is written.
    if (lookupUserId(strUser, &nUserId) != 0)
        return -1;
    CDbStatement oStmt(m_hDbc, m_oWait,
                       std::string("INSERT INTO ") + szTable + "(id, logger, " + s_szLoggerColumns
                           + " ) VALUES(?, (SELECT pid FROM process WHERE processname=?), "
                             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
    // Thirteen placeholders are filled in order: the user id, the process name inside the
    // subquery, then the eleven shared values. A process name that is not in the table makes the
    // subquery yield NULL for logger.
    if (!oStmt.allocate() || !oStmt.bindParam(nUserId) || !oStmt.bindParam(strProcess)
        || !bindLoggerValues(oStmt, oParam))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

int CDBoperations::insertAthParam(const std::string &strUser, const std::string &strProcess,
                                  const SLoggerParam &oParam)
{
    return insertLoggerParam("ath_param", strUser, strProcess, oParam);
}

int CDBoperations::insertGrhParam(const std::string &strUser, const std::string &strProcess,
                                  const SLoggerParam &oParam)
{
    return insertLoggerParam("grh_param", strUser, strProcess, oParam);
}

// Has twelve placeholders, the user id and the eleven shared values, as this table has no logger
// column to fill.
int CDBoperations::insertTerratecParam(const std::string &strUser, const STerratecParam &oParam)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    int nUserId = 0;
    if (lookupUserId(strUser, &nUserId) != 0)
        return -1;
    CDbStatement oStmt(m_hDbc, m_oWait,
                       std::string("INSERT INTO terratec_param(id, ") + s_szLoggerColumns
                           + " ) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");
    if (!oStmt.allocate() || !oStmt.bindParam(nUserId) || !bindLoggerValues(oStmt, oParam))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

// The subquery refers to the id and logger of the row being considered, so only rows tied to both
// this user and this process are deleted. Dropping either of those references would widen the
// deletion to rows of other users or processes.
int CDBoperations::deleteLoggerParam(const char *szTable, const std::string &strUser,
                                     const std::string &strProcess)
{
    const std::string t = szTable;
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "DELETE FROM " + t
                           + " WHERE EXISTS (SELECT * FROM users, process WHERE users.name = ? "
                             "AND users.id = "
                           + t + ".id AND " + t
                           + ".logger = process.pid AND process.processname = ?)");
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !oStmt.bindParam(strProcess))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

int CDBoperations::deleteAthParam(const std::string &strUser, const std::string &strProcess)
{
    return deleteLoggerParam("ath_param", strUser, strProcess);
}

int CDBoperations::deleteGrhParam(const std::string &strUser, const std::string &strProcess)
{
    return deleteLoggerParam("grh_param", strUser, strProcess);
}

// The link between users.id and terratec_param.id keeps the deletion to this user's rows; without
// it, any existing user name would empty the table.
int CDBoperations::deleteTerratecParam(const std::string &strUser)
{
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "DELETE FROM terratec_param WHERE EXISTS (SELECT * FROM users WHERE "
                       "users.name = ? AND users.id = terratec_param.id)");
    if (!oStmt.allocate() || !oStmt.bindParam(strUser))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

int CDBoperations::insertComLine(const std::string &strLinkName)
{
    CDbStatement oStmt(m_hDbc, m_oWait, "INSERT INTO sb_com_lines(link_name)  VALUES(?) ");
    if (!oStmt.allocate() || !oStmt.bindParam(strLinkName))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

int CDBoperations::deleteComLine(const std::string &strLinkName)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    // The status rows go first, so no status is left naming a line that is already gone. If the
    // first deletion fails, the second is not tried. Outside a transaction each deletion stands by
    // itself; a caller that needs both or neither uses beginTransaction.
    for (const char *szSql : {"DELETE FROM sb_serie_line_status WHERE link_name=?",
                              "DELETE FROM sb_com_lines WHERE link_name=?"}) {
        CDbStatement oStmt(m_hDbc, m_oWait, szSql);
        if (!oStmt.allocate() || !oStmt.bindParam(strLinkName))
            return fail(oStmt);
        if (runWrite(oStmt, true) != 0)
            return -1;
    }
    return 0;
}

int CDBoperations::insertUserSerialLine(const std::string &strUser, SSounderId oSounder,
                                        const std::string &strLinkName, int nSequence)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    // nDalcomId is not stored in the row. Looking it up makes the call fail for a sounder that is
    // not in dalcom_parameters, while model_id receives the sounder's type.
    int nUserId = 0, nDalcomId = 0;
    if (getUserAndDalcomIds(strUser, oSounder, &nUserId, &nDalcomId) != 0)
        return -1;
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "INSERT INTO user_ser_lines(user_id, model_id, link_name, link_seq) "
                       "VALUES(?, ?, ?, ?) ");
    if (!oStmt.allocate() || !oStmt.bindParam(nUserId) || !oStmt.bindParam(oSounder.nType)
        || !oStmt.bindParam(strLinkName) || !oStmt.bindParam(nSequence))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

// The row takes its link name from strLinkName; oStatus.szLinkName is not used.
int CDBoperations::insertSerialLineStatus(const std::string &strUser, SSounderId oSounder,
                                          const std::string &strLinkName,
                                          const SSerialLineStatus &oStatus)
{
    // Its statements wait for a lock as one.
    const CDbChain oChain(m_oWait);
    int nUserId = 0, nDalcomId = 0;
    // Types from 1000 up are their own sounder-parameters id.
    if (oSounder.nType >= 1000) {
        if (lookupUserId(strUser, &nUserId) != 0)
            return -1;
        nDalcomId = oSounder.nType;
    } else if (getUserAndDalcomIds(strUser, oSounder, &nUserId, &nDalcomId) != 0) {
        return -1;
    }
    CDbStatement oStmt(m_hDbc, m_oWait,
                       " INSERT INTO sb_serie_line_status(user_id, dalcom_id, link_name "
                       ",ser_line_enabled, baud_enabled,baud_value, "
                       "data_bits_enabled,data_bits_value, stop_bits_enabled,stop_bits_value, "
                       "parity_enabled,parity_value) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ");
    bool bOk = oStmt.allocate() && oStmt.bindParam(nUserId) && oStmt.bindParam(nDalcomId)
               && oStmt.bindParam(strLinkName);
    // Parameters 4 to 12, in the order of the column list above. They are all integers, so a
    // swapped pair would bind without error and end up in the wrong columns.
    for (int n : {oStatus.nSerLineEnabled, oStatus.nBaudEnabled, oStatus.nBaudValue,
                  oStatus.nDataBitsEnabled, oStatus.nDataBitsValue, oStatus.nStopBitsEnabled,
                  oStatus.nStopBitsValue, oStatus.nParityEnabled, oStatus.nParityValue})
        bOk = bOk && oStmt.bindParam(n);
    if (!bOk)
        return fail(oStmt);
    return runWrite(oStmt, true);
}

// Removes the status rows of all links this user has on this sounder, whatever their names;
// deleteComLine is the counterpart that goes by link name across all users.
int CDBoperations::deleteSerialLineStatus(const std::string &strUser, SSounderId oSounder)
{
    CDbStatement oStmt(
        m_hDbc, m_oWait,
        "DELETE FROM sb_serie_line_status WHERE EXISTS (SELECT * FROM users, dalcom_parameters "
        "WHERE users.name = ? AND dalcom_parameters.soundertype = ? AND "
        "dalcom_parameters.serialnumber = ? AND dalcom_parameters.id = "
        "sb_serie_line_status.dalcom_id AND users.id = sb_serie_line_status.user_id)");
    if (!oStmt.allocate() || !oStmt.bindParam(strUser) || !oStmt.bindParam(oSounder.nType)
        || !oStmt.bindParam(oSounder.nSerial))
        return fail(oStmt);
    return runWrite(oStmt, true);
}

// Changes the port and the communication parameters in one statement, so they cannot be stored one
// without the other.
int CDBoperations::updateSsvComParams(int nRs232Port, const std::string &strComParams)
{
    CDbStatement oStmt(m_hDbc, m_oWait,
                       "UPDATE ssv_parameters SET rs232_port = ?, ComParams=? WHERE ssv_pid=59");
    if (!oStmt.allocate() || !oStmt.bindParam(nRs232Port) || !oStmt.bindParam(strComParams))
        return fail(oStmt);
    return runWrite(oStmt, false);
}

// There is no WHERE clause, so the value is written to every row of ship_parameters. This matches
// getShipParameter, which also selects without a condition and takes the first row.
int CDBoperations::updateShipParameter(const std::string &strColumn, const std::string &strValue)
{
    if (!isShipParameterColumn(strColumn))
        return failText("Unknown ship parameter column: " + strColumn + "\n");
    CDbStatement oStmt(m_hDbc, m_oWait, "UPDATE ship_parameters SET " + strColumn + " = ?");
    if (!oStmt.allocate() || !oStmt.bindParam(strValue))
        return fail(oStmt);
    return runWrite(oStmt, false);
}
