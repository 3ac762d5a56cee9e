#include "toolkit/qt_file_dialog_runner.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

QStringList QtFileDialogRunner::nameFilters(const std::string& filter) {
    const QStringList parts = QString::fromUtf8(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString mask = parts[i + 1];
        mask.replace("*.*", "*");
        filters << parts[i] + " (" + mask.replace(u';', u' ') + ")";
    }
    return filters;
}

bool QtFileDialogRunner::Run(FileDialog& dialog) {
    QFileDialog box(QApplication::activeWindow());
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::DontConfirmOverwrite);
    // The descriptions already name their masks; Qt's own copy of the mask stays out of sight.
    box.setOption(QFileDialog::HideNameFilterDetails);
    box.setAcceptMode(dialog.kind == FileDialog::Kind::Open ? QFileDialog::AcceptOpen
                                                            : QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(dialog.Filter);
    box.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    box.setDefaultSuffix(QString::fromUtf8(dialog.DefaultExt));
    box.setDirectory(QFile::decodeName(QByteArray::fromStdString(dialog.InitialDir)));
    // A mask such as "*.slt" in the name field only filters; it names no file.
    if (dialog.FileName.find('*') == std::string::npos)
        box.selectFile(QFile::decodeName(QByteArray::fromStdString(dialog.FileName)));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = QFile::encodeName(box.selectedFiles().first()).toStdString();
    return true;
}
