#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/sqlite_db.h"
#include "records/position_class.h"
#include "trading/orders/auto_trade_model.h"
#include "trading/orders/instrument_source.h"
#include "trading/orders/trade_env.h"
#include "trading/orders/trade_list_class.h"
#include "trading/tradedb/kept_statements.h"
#include "trading/tradedb/wal_checkpointer.h"

// A filled-trade row as the fill list and the history-trade window show it.
struct TradeRecord {
    std::string strCode;
    std::string strCodeName;
    std::string strBuySell;
    std::string strKaiPing;
    std::int32_t direction = 0;
    std::string strPrice;
    double price = 0;
    std::string strVol;
    std::string strCommision;
    std::int32_t vol = 0;
    std::string strTradeTime;
    double tradeTime = 0;
    std::string strReportNo;
    std::string strStatus;
    std::string strTradeNo;
    std::string strMemo;
    std::string strOrderTime;
    std::string strEntrustTime;
};

// Upload record kinds.
enum CloudRecordKind : std::int32_t {
    CLOUD_MODAL = 1,
    CLOUD_OPTION = 3,
    CLOUD_CURVE = 4,
};

// A money-curve point a closing fill makes, stored in the fill's transaction.
struct CurveWrite {
    double moneyValue = 0;
    double preMoney = 0;
    double profitLoss = 0;
    double tradeTime = 0;
};

// Buy/sell and open/close texts of a direction as the fill tables store them.
const char* Trade_BuySellText(std::int32_t direction);
const char* Trade_KaiPingText(std::int32_t direction, bool closeToday);

// The account's trade database system/user/<id>/tradeData.db: fills, conditional orders, strategy
// models, the money curve and the account summaries. Every statement binds its values. One lock
// (the connection's) guards every query and insert; no operation takes an upload queue's lock
// while holding it.
class TradeDbClass {
public:
    explicit TradeDbClass(std::shared_ptr<const trading::TradeInstrumentSource> instruments =
                              std::make_shared<trading::CatalogueInstrumentSource>());
    ~TradeDbClass();
    TradeDbClass(const TradeDbClass&) = delete;
    TradeDbClass& operator=(const TradeDbClass&) = delete;

    // --- File life ------------------------------------------------------------------------
    // Checks and opens the logged-in account's file once; true.
    bool DbInit();
    // True when the file in place is a fresh copy of the template.
    bool CheckDbValidate();
    void OpenEvaluationDb();
    bool IsOpen() const { return m_db.IsOpen(); }
    bool IsEvaluationOpen() const { return m_evaluationDb.IsOpen(); }
    // The user's evaluationdb.db, used by the evaluation desk's record store only.
    SQLite& EvaluationDb() { return m_evaluationDb; }
    void ResetState();
    void ReleaseStatements();
    void printDbError(const char* tag);
    // Whether the environment's data is stored and uploaded for the logged-in account.
    bool IsEnvRecorded(std::int32_t env) const;
    // Queues "kind|env|key|text" (every ',' turned into '|') as a new or changed row.
    void AddCloudRecord(const std::string& text, std::int32_t env, std::int64_t key, std::int32_t kind,
                        bool isNew) const;

    // --- Fills ----------------------------------------------------------------------------
    // Stores a fill of g_tradeEnv with the curve points it made, in one transaction; the
    // entry's empty memo is filled in. True when stored. A fill of an environment that is not
    // recorded for the account is stored without curve points and without an upload. Curve
    // points of a fill that is not stored (saving off, playback) are stored on their own.
    bool DbSaveOneTradeRecord(TradeListClass& entry, const std::vector<CurveWrite>& curve = {});
    // Inserts the fill row, its product row and its curve points in one transaction unless its
    // fill key is stored; true when the row is now stored.
    bool DbSaveOneTradeRecordQuick(std::int32_t env, const TradeListClass& entry,
                                   const std::vector<CurveWrite>& curve = {},
                                   const std::string* upload = nullptr);
    // The sixteen fields of a fill's upload text.
    std::string FillUploadText(const TradeListClass& entry) const;
    // Fill texts kept in the file until the server took them: a stored fill's text is kept in
    // its transaction, forgotten once sent, and queued again by DbInit after a restart. Those of
    // one environment (or every one for -1), oldest first.
    std::vector<std::string> PendingFillUploads(std::int32_t env);
    void FillUploadSent(const std::string& text);
    bool DelTradeRecord(std::int32_t env);
    std::int32_t ReadTradeDataNum();
    void ReadHisTradeData(std::vector<TradeRecord>& list, std::int32_t start);
    void ReadTradeData(std::vector<TradeRecord>& list, std::int32_t env, const std::string& goods,
                       std::int64_t from, std::int64_t to);
    void ReadModalTradeData(std::vector<TradeRecord>& list, std::int32_t env, const std::string& modelName);
    std::int32_t DbSaveOneRecordToTradeListInfo(std::int32_t env, const std::string& code,
                                                const std::string& startTime, const std::string& endTime);
    std::int32_t Get_TradeId_From_TradeListInfo(std::int32_t env);
    bool SaveOneRecordToTradeCode(std::int32_t env, const std::string& code);
    void ReadRecordFromTradeCode(std::int32_t env);
    // name(code) of every product traded in the environment, in product-code order.
    void GetTradedCodeNames(std::int32_t env, std::vector<std::string>& list);

    // --- Strategy models ------------------------------------------------------------------
    bool SaveOneRecordToModalOption(const trading::AutoTradeModel& model, bool write, bool isNew);
    bool ModifyOneModalData(const trading::AutoTradeModel& model);
    bool ModifyOneModalPosition(const trading::AutoTradeModel& model);
    bool DelOneModalOption(const trading::AutoTradeModel& model, bool all);
    bool ReadAllModalOption(std::vector<trading::AutoTradeModel>& list, std::int32_t env,
                            const std::string& strategy);

    // --- Conditional orders ---------------------------------------------------------------
    bool SaveOneRecordToOptionList(const TradeVar& order, bool write);
    bool ModifyOneRecordToOptionList(const TradeVar& order);
    void DelRecordFromOptionList(const TradeVar& order, bool all);
    void ReadRecordFromOptionList(std::int32_t env, std::vector<TradeVar>& list);
    std::int32_t ReadOptionListNum();

    // --- Money curve and summaries --------------------------------------------------------
    bool SaveOneRecordToProfitAndLossCurve(std::int32_t env, bool upload, double moneyValue, double preMoney,
                                           double profitLoss, double tradeTime);
    void SynProfitAndLossCurveFromServer(std::int32_t env);
    void ReadRecordFromProfitAndLossCurve(std::vector<records::CurvePoint>& list);
    // A history run's curve points (those of the history-playback environment) are kept in memory
    // and written a block at a time; this writes the ones kept, in one transaction. The run's
    // end, an environment switch, a read of the curve and the file's close call it. Points the
    // file refuses stay kept for the next call; false then.
    bool WriteHistoryRun();
    bool UpdateTradeUserInfo(double assetNet, double costTotal, double profitLoss, double preMoney);

    // --- State ----------------------------------------------------------------------------
    std::int32_t EnvTradeId(std::int32_t env) const;
    std::int32_t EnvOptionId(std::int32_t env) const;
    double EnvPlValue(std::int32_t env) const;
    std::int32_t CurTradeId() const { return m_curTradeId; }
    // The environment switch: the current trade id becomes the environment's.
    void SetCurrentEnv(std::int32_t env);
    const std::string& TemplateVersion() const { return m_strTemplateVersion; }
    // The account folder (system/user/<id>/) this object opened; empty while closed.
    const std::string& AccountFolder() const { return m_folder; }
    // The name (below the program folder) under which the start-up kept an account file it could
    // not use and replaced by the template, once; empty when none was.
    std::string TakeSetAsideFile();

    // While one lives on a thread, the fills the thread stores here, the model rows it changes and
    // the conditional orders it adds are written when the outermost one ends, in one transaction:
    // a fill is never on file without its model's position or its stop orders, nor the other way
    // round. What follows a stored fill (flags, uploads)
    // follows that transaction.
    class FillTransaction {
    public:
        explicit FillTransaction(TradeDbClass& db);
        ~FillTransaction();
        FillTransaction(const FillTransaction&) = delete;
        FillTransaction& operator=(const FillTransaction&) = delete;

    private:
        TradeDbClass& m_db;
        bool m_outer = false;
    };

    // One column of a model row with its value, bound as an integer or a real.
    struct ModalColumn {
        const char* name;
        double value;
        bool integer;
        foundation::SqlValue Bound() const {
            return integer ? foundation::SqlValue(static_cast<std::int64_t>(value))
                           : foundation::SqlValue(value);
        }
    };

private:
    using Lock = std::unique_lock<std::mutex>;
    // A fill to store, with the upload text kept in its transaction when it has one. A fill of
    // the trading road raises the list flags and is kept for the next one when the file is busy.
    struct FillWrite {
        std::int32_t env;
        TradeListClass entry;
        std::vector<CurveWrite> curve;
        std::string upload;
        bool hasUpload;
        bool fromTrading;
    };
    // A row a fill brings with it: its model's position, a conditional order it made.
    struct RowWrite {
        std::int32_t env;
        const char* tag;
        std::string sql;
        SqlParams params;
    };
    // What the thread's outermost FillTransaction has gathered; no owner while none lives.
    struct Grouped {
        const TradeDbClass* owner = nullptr;
        std::vector<FillWrite> fills;
        std::vector<RowWrite> rows;
    };
    static Grouped& CurrentGroup();
    static Grouped* GroupOf(const TradeDbClass* db);
    // Stores the fills (each unless its key is on file) with their product rows and curve points,
    // and the model rows, in one transaction; whether each fill is now stored. A failed
    // transaction keeps the fills that came with upload texts for the next fill and writes the
    // model rows on their own.
    std::vector<bool> WriteTogether(const std::vector<FillWrite>& fills, const std::vector<RowWrite>& rows);
    bool UpdateModalRow(const char* tag, const std::vector<ModalColumn>& columns,
                        const trading::AutoTradeModel& m);
    // The database lock, with every write synced per transaction.
    Lock DbLock();
    // The same lock for the members it guards, running no statement.
    Lock StateLock() { return Lock(m_db.GetLock()); }
    // The database lock for writing rows of `env`: those of the simulation and playback
    // environments are written with the write-ahead log synced at checkpoints only (a killed
    // program still loses none of them, a power cut may lose the last ones); the real
    // environment keeps a sync per transaction. The mode is changed only when it differs: a
    // change costs a statement prepared anew.
    Lock EnvLock(std::int32_t env);
    void SetSyncMode(bool relaxed); // under the database lock
    std::string TradeTable(std::int32_t env) const;
    std::string OptionTable(std::int32_t env) const;
    bool OpenTradeDb();
    void CloseTradeDb();
    // Adds what newer versions keep to an older file of the same version (the fill key).
    void UpgradeColumns();
    bool InsertFill(const FillWrite& fill, std::string& newProduct, std::vector<double>& sums, bool& known);
    bool StoreFill(FillWrite fill);
    // A curve point as its row stores it.
    struct CurveRow {
        std::int32_t env;
        double sum, moneyValue, preMoney, profitLoss;
        std::int64_t time;
    };
    bool InsertCurveRow(const CurveRow& row);
    bool WriteHistoryRunLocked(); // under the database lock
    void QueueCurveUpload(std::int32_t env, std::int64_t time, double sum, double moneyValue, double preMoney,
                          double profitLoss) const;
    bool ReplaceByTemplate(const char* reason);
    TradeRecord RowToRecord(bool modelRow);
    std::string ModalSettingsText(const trading::AutoTradeModel& model) const;
    std::string ModalText(std::int32_t env, const trading::AutoTradeModel& model) const;
    std::string OptionValuesText(std::int32_t env, const TradeVar& order) const;
    void InitTableNames();

    std::shared_ptr<const trading::TradeInstrumentSource> m_instruments;
    SQLite m_db;
    trading::KeptStatements m_kept;                           // on m_db, under its lock
    std::unique_ptr<trading::WalCheckpointer> m_checkpointer; // on m_db while it is open
    bool m_syncRelaxed = false; // m_db runs with synchronous=NORMAL; under its lock
    SQLite m_evaluationDb;
    std::array<std::string, kTradeEnvCount> m_tradeTables;
    std::array<std::string, kTradeEnvCount> m_entrustTables;
    std::array<std::string, kTradeEnvCount> m_optionTables;
    std::array<std::map<std::string, std::string>, kTradeEnvCount> m_envCodeMap;
    std::array<std::int32_t, kTradeEnvCount> m_Env_TradeId{};
    std::array<std::int32_t, kTradeEnvCount> m_Env_OptionId{};
    std::array<double, kTradeEnvCount> m_Env_PlValue{};
    std::int32_t m_curTradeId = -1;
    std::string m_strTemplateVersion;
    std::string m_folder;
    std::string m_setAside;
    std::vector<TradeRecord> m_hisTradeList;
    std::vector<FillWrite> m_unsavedFills; // under the database lock
    std::vector<CurveRow> m_historyCurve;  // the history run's points not yet written; under the lock
};

// The columns of a strategy model's settings a model row is written with, the same for the
// evaluation desk's saved configurations: everything but the row key, the owner, the three
// texts and the position book.
std::vector<TradeDbClass::ModalColumn> Trade_ModalSettingColumns(const trading::AutoTradeModel& m);
