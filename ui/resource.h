#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QString>

namespace ui {

// The pictures and sounds of the programs, drawn for this suite and kept in the resource folder
// of the program folder:
//   resource/image/<id>.png            bitmaps, icons and picture buttons by resource id;
//   resource/image/<program>/<id>.png  a program's own pictures, looked up first (ids of
//                                      different programs may be the same number);
//   resource/cur/<name>.png            cursors by the file name the Parts give ("hmove.cur");
//   resource/sound/<file>              sounds by file name ("下单.wav").
QString Resource_Dir();
void Resource_SetProgram(const QString& program);
QString Resource_ImagePath(int id); // empty when the picture does not exist
QImage Resource_Image(int id);      // null when it does not exist
QPixmap Resource_Pixmap(int id);
QIcon Resource_Icon(int id);
// A cursor from its file; the arrow when the file is missing.
QCursor Resource_Cursor(const QString& fileName, const QPoint& hotspot);
QString Resource_SoundPath(const QString& fileName);

} // namespace ui
