#pragma once

// "修改模型持仓数据": overwrites the position a running strategy model believes it holds, its
// actual and its logic (theoretical) lots and average prices, in one call to the engine.

#include <array>
#include <cstddef>

#include "terminal/lists/note_list.h"
#include "ui/dialog.h"

class CChangePositionDataDlg : public ui::Dialog {
public:
    static constexpr int kIdd = 8680;
    enum : int {
        kIdActualLong = 8683,
        kIdActualLongPrice = 8682,
        kIdActualShort = 8681,
        kIdActualShortPrice = 8684,
        kIdLogicLong = 8685,
        kIdLogicLongPrice = 8686,
        kIdLogicShort = 8687,
        kIdLogicShortPrice = 8688,
    };

    // The pairs in the order actual long, actual short, logic long, logic short.
    CChangePositionDataDlg(std::size_t modelIndex, const std::array<PositionPair, 4>& pairs,
                           ui::Wnd* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::size_t modelIndex_;
    std::array<PositionPair, 4> pairs_;
};
