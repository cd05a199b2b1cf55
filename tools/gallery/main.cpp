/*
 * Shows the gallery dialog modally and exits with 0 on IDOK, otherwise 1.
 */
#include "tools/gallery/gallery_window.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    GalleryDlg gallery;
    return gallery.DoModal() == ui::IDOK ? 0 : 1;
}
