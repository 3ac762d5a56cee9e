#include "toolkit/qt_file_dialog_runner.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>

namespace {

bool isMask(const QString& text) {
    return text.contains(u'*') || text.contains(u'?');
}

// A file dialog whose name field takes a mask as well as a name: a mask there ("*.slt") filters the
// list, and confirming it applies it instead of choosing a file of that name.
class MaskingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Shows the mask in the name field and lists only what it matches.
    void showMask(const QString& mask) {
        nameField()->setText(mask);
        applyMask(mask);
    }

    void accept() override {
        if (QLineEdit* field = nameField(); field && isMask(field->text())) {
            applyMask(field->text());
            return;
        }
        QFileDialog::accept();
    }

private:
    QLineEdit* nameField() const { return findChild<QLineEdit*>("fileNameEdit"); }

    // Until the user picks another filter, which sets the model's filters again.
    void applyMask(const QString& mask) {
        if (auto* files = findChild<QFileSystemModel*>())
            files->setNameFilters(mask.split(u';', Qt::SkipEmptyParts));
    }
};

} // namespace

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
    MaskingFileDialog box(QApplication::activeWindow());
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
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(dialog.FileName));
    if (isMask(fileName))
        box.showMask(fileName);
    else
        box.selectFile(fileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = QFile::encodeName(box.selectedFiles().first()).toStdString();
    return true;
}
