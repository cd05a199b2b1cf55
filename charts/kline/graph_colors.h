#pragma once

#include <string>

#include "ui/color.h"

// The chart colour scheme: one set for every chart of the process, read once on the UI thread
// before the charts exist and only read afterwards.
struct StockGraphColors {
    ui::ColorRef m_bk = ui::Rgb(0, 0, 0);
    ui::ColorRef m_gridRect = ui::Rgb(210, 0, 0);
    ui::ColorRef m_up = ui::Rgb(210, 0, 0);
    ui::ColorRef m_dowm = ui::Rgb(0, 210, 210);
    ui::ColorRef m_turn = ui::Rgb(220, 220, 10);
    ui::ColorRef m_text1 = ui::Rgb(220, 220, 10);
    ui::ColorRef m_text2 = ui::Rgb(225, 225, 225);
    ui::ColorRef m_text3 = ui::Rgb(130, 130, 130);
    ui::ColorRef m_splitterLine = ui::Rgb(255, 255, 255);
    ui::ColorRef m_toolPoint = ui::Rgb(255, 255, 255);
    ui::ColorRef m_toolLine = ui::Rgb(255, 255, 255);
    ui::ColorRef m_crossLine = ui::Rgb(255, 255, 255);
    ui::ColorRef m_selectPointDot = ui::Rgb(255, 255, 255);
    ui::ColorRef m_tick = ui::Rgb(255, 255, 255);
    bool m_bMargin = false;
    ui::ColorRef m_margin = ui::Rgb(0, 0, 0);
    bool m_bUpSoild = true;
    bool m_bDownSoild = false;
    ui::ColorRef m_line[5] = {ui::Rgb(231, 231, 231), ui::Rgb(220, 220, 10), ui::Rgb(255, 0, 255),
                              ui::Rgb(0, 240, 0), ui::Rgb(120, 120, 120)};
};

// The scheme in force: the built-in values until a scheme is read.
const StockGraphColors& StockGraph_Colors();

// Reads section "StockGraph" of the INI file at `path`. A key that is missing (or a missing
// file) keeps the built-in value, so that a broken scheme never draws black on black.
void StockGraph_ReadColorScheme(const std::string& path);

// Back to the built-in values (tests).
void StockGraph_ResetColorScheme();
