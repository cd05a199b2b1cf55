#pragma once

#include <QImage>
#include <map>
#include <string>

class QPainter;

// The six marker bitmaps of the charts (signal arrows), white made transparent.
class MarkerBitmaps {
public:
    // The bitmaps of resource/graphBmp/ in the program folder, loaded on first use (UI thread).
    static const MarkerBitmaps& Installed();

    // Loads the files of `folder` (ending with "/"); a file that cannot be read leaves its id out.
    void Load(const std::string& folder);
    bool Has(int id) const { return images_.count(id) != 0; }

    // Draws bitmap `id` centred on x: ids 1, 2 and 4 end `offset` above y, ids 0, 3 and 5 begin
    // `offset` below it, others are centred on y. False when the id has no bitmap.
    bool DrawMarkerBitmap(QPainter& dc, int id, int offset, int x, int y) const;

    static const char* FileName(int id);

private:
    std::map<int, QImage> images_;
};
