#include "app/app_icon.h"

#include <QString>

// Writes the program's icon as a PNG file, so the installed icon is the one the window shows.
// Usage: render_icon OUTPUT.png
int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    return drawAppIcon().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
