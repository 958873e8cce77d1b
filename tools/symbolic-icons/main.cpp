// tolvi-symbolic-icons: writes every symbol glyph as a symbolic icon into a folder.
//
//   tolvi-symbolic-icons FOLDER
//
// Run by the build; the icons are installed into the hicolor theme, where a desktop panel
// that shows the tray menu finds them by name and draws them in its own text colour.

#include "DesignSystem/SymbolGlyphs.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvi-symbolic-icons FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const QString &name : tolvi::SymbolGlyphs::names()) {
        QSaveFile file(
            folder.filePath(tolvi::SymbolGlyphs::symbolicIconName(name) + QStringLiteral(".svg")));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(tolvi::SymbolGlyphs::symbolicSvg(name)) < 0 || !file.commit()) {
            std::fprintf(stderr, "tolvi-symbolic-icons: cannot write %s\n",
                         qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
