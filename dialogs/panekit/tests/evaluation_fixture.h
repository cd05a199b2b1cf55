/*
 * Builds the database files the browser's tests run on and counts what is left in them afterwards.
 * The template is copied first; the Insert functions only return SQL text, which a test joins and
 * hands to Exec in one go. Exec and Count open and close their own connection on each call, so
 * they see what the dialog has committed rather than its state in memory.
 */
#pragma once

// Saved evaluations written straight into a copy of the shipped evaluationdb.db template with
// sqlite3, by column name, for the records browser's tests.

#include <sqlite3.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

namespace evaluation_fixture {

using namespace Qt::StringLiterals;

// Every text column of HisDataList after the id, by name.
inline const QStringList& RecordColumns() {
    // The insert goes by name, but the position matters to a reader of the tests: the n-th name
    // here is the report's column n, so strReserved1, the 37th, is its column 37.
    static const QStringList names = {
        u"strFormulaName"_s,   u"strCode"_s,          u"strCycle"_s,         u"strTimeZone"_s,
        u"strMaxProfit"_s,     u"strDynOrStatic"_s,   u"strStartTime"_s,     u"strInitMoney"_s,
        u"strFinalMoney"_s,    u"strGoodsPL"_s,       u"strPoundage"_s,      u"strTradeDayNum"_s,
        u"strTradeTimeNum"_s,  u"strTradeHandNum"_s,  u"strTotalTurnover"_s, u"strProfitPenNum"_s,
        u"strLossPenNum"_s,    u"strWinRate"_s,       u"strProfitMoney"_s,   u"strLossMoney"_s,
        u"strPLRate"_s,        u"strSharpeRatio"_s,   u"strDayPL"_s,         u"strPenPL"_s,
        u"strYearYR"_s,        u"strTotalYR"_s,       u"strMaxSingleProfit"_s, u"strMaxSingleLoss"_s,
        u"strMaxSerBackprobe"_s, u"strMaxSerProfit"_s, u"strMaxPosHandNum"_s, u"strMaxPosRatio"_s,
        u"strMaxCapital"_s,    u"strMinCapital"_s,    u"strMaxSpTS"_s,       u"strMaxSpTE"_s,
        u"strReserved1"_s};
    return names;
}

// Runs the statements (UTF-8 from the text); false with the error in `error`.
inline bool Exec(const std::string& path, const QString& sql, std::string* error = nullptr) {
    // Without the create flag a wrong path fails here instead of leaving a new empty database
    // behind.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char* message = nullptr;
    // Each statement commits by itself unless the text opens a transaction, so those before a
    // failing one stay in the file.
    ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (message != nullptr && error != nullptr) *error = message;
    // SQLite allocated the message, so it is released here; a null one is accepted.
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

// The single number a query gives, -1 when it fails.
inline long long Count(const std::string& path, const QString& sql) {
    // Starting from -1 keeps a failed query apart from a true count of 0.
    sqlite3* db = nullptr;
    long long value = -1;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    // The statement goes before the connection, because sqlite3_close refuses while one is still
    // unfinished.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// The rows of a record in its three tables together.
inline long long RowsOf(const std::string& path, int id) {
    // One arg call fills all three %1 marks. A record with three trades and three points gives 1 +
    // 3 + 3 = 7.
    return Count(path, QStringLiteral("select (select count(*) from HisDataList where id=%1) + "
                                      "(select count(*) from HisTradeList where hisDataId=%1) + "
                                      "(select count(*) from HisProfitAndLossCurve where hisDataId=%1)")
                           .arg(id));
}

// A copy of the built template at `path`.
inline void CopyTemplate(const std::string& path) {
    // copy_file does not make folders, so the user's folder has to exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(std::string(SUITE_OUT_DIR) + "/resource/Template/evaluationdb.db", path,
                               std::filesystem::copy_options::overwrite_existing);
}

// An inner quote is doubled, as SQL needs: it's becomes 'it''s'.
inline QString Quoted(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', u"''"_s) + u'\'';
}

// A record whose other text columns hold their own column names.
struct Record {
    // The key that the trades and curve points refer to as hisDataId.
    int id;
    QString name, code, cycle, timeZone, method, startTime;
};
inline QString InsertRecord(const Record& r) {
    QStringList values;
    for (const QString& column : RecordColumns()) {
        // With its own name as value, a column shown in the wrong place is recognised by its text.
        QString value = column;
        if (column == u"strFormulaName"_s) value = r.name;
        if (column == u"strCode"_s) value = r.code;
        if (column == u"strCycle"_s) value = r.cycle;
        if (column == u"strTimeZone"_s) value = r.timeZone;
        if (column == u"strDynOrStatic"_s) value = r.method;
        if (column == u"strStartTime"_s) value = r.startTime;
        values << Quoted(value);
    }
    // The values are filled in last, so a percent mark in one of them is not taken for a place
    // marker.
    return QStringLiteral("insert into HisDataList(id, %1) values(%2, %3);")
        .arg(RecordColumns().join(u", "_s))
        .arg(r.id)
        .arg(values.join(u", "_s));
}

// Here id is that of the owning record; points goes to profitLoss and money to profitLossMoney.
struct Trade {
    int id;
    QString buySell, kaiping, price, vol, time, points, money, fee;
};
inline QString InsertTrade(const Trade& t) {
    // The eight texts are filled in by one arg call, in a single pass, so no text can disturb the
    // marker of another.
    return QStringLiteral("insert into HisTradeList(hisDataId, strBuySell, strKaiping, price, vol, strTradeTime, "
                          "profitLoss, profitLossMoney, strFee) values(%1, %2, %3, %4, %5, %6, %7, %8, %9);")
        .arg(t.id)
        .arg(Quoted(t.buySell), Quoted(t.kaiping), Quoted(t.price), Quoted(t.vol), Quoted(t.time), Quoted(t.points),
             Quoted(t.money), Quoted(t.fee));
}

// Seconds since 1970 of a local time "yyyy-MM-dd hh:mm:ss".
inline double LocalSeconds(const char* text) {
    // The text is read in the machine's time zone, the same one the report cuts its days by, so
    // the tests hold in any zone.
    return static_cast<double>(
        QDateTime::fromString(QString::fromLatin1(text), u"yyyy-MM-dd hh:mm:ss"_s).toSecsSinceEpoch());
}

// Fixed notation is needed: the default form keeps six digits and would write a time such as
// 1712052000 as 1.71205e+09, losing the hour.
inline QString InsertPoint(int id, const char* localTime, double value) {
    return QStringLiteral("insert into HisProfitAndLossCurve(hisDataId, tradeTime, profitLoss) values(%1, %2, %3);")
        .arg(id)
        .arg(LocalSeconds(localTime), 0, 'f', 2)
        .arg(value, 0, 'f', 2);
}

} // namespace evaluation_fixture
