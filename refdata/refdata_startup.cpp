#include "foundation/log_writer.h"
#include "refdata/instrument_info.h"
#include "refdata/refdata_tables.h"
#include "refdata/transfer_limits.h"

void CFuturesInstrumentInfo::Goods_Data_Init() {
    constexpr const char* kTag = "CFuturesInstrumentInfo::Goods_Data_Init";
    // A server that accepts and never answers must not hold the start-up for minutes: what is
    // not fetched in time comes from the cached files.
    const TransferDeadline deadline(std::chrono::seconds(Http_GetLimits().startupMaxSeconds));
    File_Log(kTag, "Goods_Data_Init\r\n");
    File_Log(kTag, "GetAndResolveGoods\r\n");
    GetAndResolveGoods();
    File_Log(kTag, "CalGoodsAndExchangeData\r\n");
    CalGoodsAndExchangeData();
    File_Log(kTag, "HolidayInit\r\n");
    HolidayInit(DefaultHolidayRange());
    File_Log(kTag, "OneYearGoodsInit\r\n");
    OneYearGoodsInit();
    refdata::CatalogueTables().referencesSet = true;
    File_Log(kTag, "计算所有合约信息\r\n");
    GoodsMap goods;
    ExchangeProductList exchanges;
    ProductKindMap kinds;
    CopyGoodsTables(goods, exchanges, kinds);
    InstrumentRecord scratch;
    for (const auto& entry : goods)
        GetInstrumentInfo(entry.first, scratch);
    File_Log(kTag, "计算所有合约信息 end\r\n");
    GetHqListData();
    File_Log(kTag, "Goods_Data_Init exit\r\n");
}
