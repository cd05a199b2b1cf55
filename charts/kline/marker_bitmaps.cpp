/*
 * Loads the six marker images once and draws them by id at a chart position. Installed builds the
 * shared set through Load, which keys the images by their index in kFiles; DrawMarkerBitmap finds
 * one by that id and places it by its tip or centre.
 */
#include "charts/kline/marker_bitmaps.h"

#include <QPainter>

#include "platform/program_dir.h"

namespace {
const char* const kFiles[] = {"red_up_soid.bmp",  "red_down_soid2.bmp",   "gre_down_soid.bmp",
                              "gre_up_soid2.bmp", "yellow_down_soid.bmp", "yellow_up_soid.bmp"};
} // namespace

const char* MarkerBitmaps::FileName(int id) {
    return id >= 0 && id < 6 ? kFiles[id] : nullptr;
}

const MarkerBitmaps& MarkerBitmaps::Installed() {
    // The static initialiser runs on the first call only, so later calls cost no file access.
    static const MarkerBitmaps bitmaps = [] {
        MarkerBitmaps b;
        b.Load(platform::ProgramDir() + "resource/graphBmp/");
        return b;
    }();
    return bitmaps;
}

void MarkerBitmaps::Load(const std::string& folder) {
    // Clearing first makes a second Load replace the whole set instead of mixing two folders.
    images_.clear();
    for (int id = 0; id < 6; ++id) {
        QImage image;
        if (!image.load(QString::fromStdString(folder + kFiles[id]), "BMP")) continue;
        image = image.convertToFormat(QImage::Format_ARGB32);
        // White is the transparent colour of the marker files.
        for (int y = 0; y < image.height(); ++y) {
            // The cast to QRgb holds only because the image was converted to a 32-bit format
            // above.
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFFFFFF) line[x] = 0;
        }
        images_[id] = image;
    }
}

bool MarkerBitmaps::DrawMarkerBitmap(QPainter& dc, int id, int offset, int x, int y) const {
    const auto it = images_.find(id);
    if (it == images_.end()) return false;
    const QImage& image = it->second;
    int top = y - image.height() / 2;
    // With y 100, offset 5 and height 12, id 1 gets top 83 and ends at 95.
    if (id == 1 || id == 2 || id == 4)
        top = y - offset - image.height();
    else if (id == 0 || id == 3 || id == 5)
        top = y + offset;
    dc.drawImage(x - image.width() / 2, top, image);
    return true;
}
