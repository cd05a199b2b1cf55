/*
 * Builds paths below the program's resource folder and loads pictures and cursors from them.
 * Image, pixmap and icon lookups share one path search that tries the current program's folder
 * before the shared one, so the program name must be set before the first lookup that depends on
 * it.
 */
#include "ui/resource.h"

#include <QFileInfo>
#include <map>

#include "platform/program_dir.h"

using namespace Qt::StringLiterals;

namespace ui {

namespace {

QString& ProgramName() {
    static QString program;
    return program;
}

} // namespace

QString Resource_Dir() {
    return QString::fromStdString(platform::ProgramDir()) + u"resource/"_s;
}

void Resource_SetProgram(const QString& program) {
    ProgramName() = program;
}

QString Resource_ImagePath(int id) {
    const QString name = QString::number(id) + u".png"_s;
    if (!ProgramName().isEmpty()) {
        const QString own = Resource_Dir() + u"image/"_s + ProgramName() + u'/' + name;
        if (QFileInfo::exists(own)) return own;
    }
    const QString shared = Resource_Dir() + u"image/"_s + name;
    return QFileInfo::exists(shared) ? shared : QString();
}

QImage Resource_Image(int id) {
    const QString path = Resource_ImagePath(id);
    return path.isEmpty() ? QImage() : QImage(path);
}

QPixmap Resource_Pixmap(int id) {
    // Pictures are drawn again and again by the same windows; load each once.
    static std::map<QString, QPixmap> cache;
    // The cache is keyed by path, not id, so after a change of program the same id can yield
    // another picture. Missing files are not cached and are looked for again.
    const QString path = Resource_ImagePath(id);
    if (path.isEmpty()) return {};
    auto it = cache.find(path);
    if (it == cache.end()) it = cache.emplace(path, QPixmap(path)).first;
    return it->second;
}

QIcon Resource_Icon(int id) {
    const QPixmap picture = Resource_Pixmap(id);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

QCursor Resource_Cursor(const QString& fileName, const QPoint& hotspot) {
    // Swaps the extension: hmove.cur is looked up as hmove.png.
    const QString png = QFileInfo(fileName).completeBaseName() + u".png"_s;
    const QPixmap picture(Resource_Dir() + u"cur/"_s + png);
    if (picture.isNull()) return QCursor(Qt::ArrowCursor);
    return QCursor(picture, hotspot.x(), hotspot.y());
}

QString Resource_SoundPath(const QString& fileName) {
    return Resource_Dir() + u"sound/"_s + fileName;
}

} // namespace ui
